/*
 * Gives each failure kind one fixed sentence, which the constructor passes to the Error base, so
 * the kind alone decides the message.
 */
#include "TessalCore/Skills/TessalSkillInstallError.h"

namespace tessal {
namespace {

const char* description(TessalSkillInstallError::Kind kind) {
    using Kind = TessalSkillInstallError::Kind;
    switch (kind) {
        case Kind::invalidIdentifier:
            return "The skill identifier must be a lowercase name containing letters, numbers, and hyphens.";
        case Kind::invalidPackage:
            return "The skill package is missing a valid SKILL.md document or contains an unsupported file.";
        case Kind::unsafePath:
            return "The skill package or installation path contains an unsafe path or symbolic link.";
        case Kind::packageTooLarge:
            return "The skill package exceeds the supported file, size, or directory limits.";
        case Kind::destinationConflict:
            return "A different version of this skill already exists. The existing files were preserved.";
    }
    // Reached only by a value outside the enumerators. Since the switch has no default label,
    // compilers can warn when a new kind lacks its sentence.
    return "";
}

}  // namespace

TessalSkillInstallError::TessalSkillInstallError(Kind kind) : Error(description(kind)), kind_(kind) {}

}  // namespace tessal
