# Writes SUM, the checksum the compiler cache knows a precompiled header by: the
# SHA-256 of TEXT, the header's preprocessed text.
file(SHA256 "${TEXT}" hash)
file(WRITE "${SUM}" "${hash}\n")
