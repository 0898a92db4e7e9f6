#pragma once

// A strict, allocation-light reader of one JSON text, for the engine's streamed chat
// chunks: the decoder walks the members it needs and validates and skips the rest,
// so a token line costs little more than reading its bytes. Accepts exactly what
// RFC 8259 accepts (valid UTF-8, paired surrogates, no trailing bytes).

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tessal {

class OllamaJsonScanner {
public:
    class Failure : public std::runtime_error {
    public:
        Failure() : std::runtime_error("malformed JSON") {}
    };

    explicit OllamaJsonScanner(std::string_view text) : text_(text) {}

    void skipSpace() {
        while (position_ < text_.size()) {
            char c = text_[position_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++position_;
        }
    }
    // The next significant character (skipping white space), or '\0' at the end.
    char peek() {
        skipSpace();
        return position_ < text_.size() ? text_[position_] : '\0';
    }
    void expect(char c) {
        if (peek() != c) throw Failure();
        ++position_;
    }
    bool consume(char c) {
        if (peek() != c) return false;
        ++position_;
        return true;
    }
    bool atEnd() {
        skipSpace();
        return position_ == text_.size();
    }

    // Reads a string (the opening quote next); returns its decoded text. When the
    // raw text holds no escape the result is a view into the input, else into `scratch`.
    std::string_view readString(std::string& scratch);
    bool readBool();
    bool readNull();  // true when the next value is null (and consumes it)
    // Validates and skips any value.
    void skipValue();

private:
    void skipNumber();
    void skipLiteral(std::string_view word);
    // Validates one UTF-8 sequence starting at position_ (a lead byte >= 0x80).
    void readUtf8Sequence(std::string* out);

    std::string_view text_;
    std::size_t position_ = 0;
};

}  // namespace tessal
