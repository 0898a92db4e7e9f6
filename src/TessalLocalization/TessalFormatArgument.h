#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessal {

// One argument of a text template: a text, an integer or a floating-point number.
class TessalFormatArgument {
public:
    using Value = std::variant<std::string, long long, double>;

    TessalFormatArgument(std::string text) : value_(std::move(text)) {}
    TessalFormatArgument(std::string_view text) : value_(std::string(text)) {}
    TessalFormatArgument(const char* text) : value_(std::string(text)) {}
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) TessalFormatArgument(T number)
        : value_(static_cast<long long>(number)) {}
    template <std::floating_point T>
    TessalFormatArgument(T number) : value_(static_cast<double>(number)) {}

    const Value& value() const { return value_; }
    bool operator==(const TessalFormatArgument&) const = default;

private:
    Value value_;
};

// Fills the printf-style placeholders of `templateText` with `arguments` without ever
// handing the template to printf: %@ and %s take a text, %d %i %ld %lld %u %x %X %o %c
// an integer, %f %F %e %E %g %G a number, %% is a percent sign; flags (- + space 0 ' #),
// width, precision and positions (%1$@) are honoured. Numbers are written as the
// locale `localeId` writes them; integers are not grouped unless the ' flag asks.
// A placeholder without an argument is left as written.
std::string fillTextTemplate(std::string_view templateText, const std::vector<TessalFormatArgument>& arguments,
                             std::string_view localeId);

}  // namespace tessal
