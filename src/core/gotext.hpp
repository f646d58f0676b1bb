#pragma once
// Text forms that the program's messages and wire formats share with the
// conventions of its platform: quoted strings, reason phrases, URL escaping.

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velquarin::core {

// Double-quoted with backslash escapes for '"', '\\' and control or invalid bytes.
std::string Quote(std::string_view s);

// The standard reason phrase of an HTTP status ("Not Found"), "" when there is none.
std::string_view StatusText(int code);

// Query component: letters, digits and "-_.~" stay, a blank becomes "+", the rest %XX.
std::string QueryEscape(std::string_view s);
// One path segment: letters, digits and "-_.~$&+:=@" stay, the rest (also "/") %XX.
std::string PathEscape(std::string_view s);
// Reverses QueryEscape; false when an escape is malformed.
bool QueryUnescape(std::string_view s, std::string& out);
// Every byte but letters, digits and "-_.~" as %XX, a blank included.
std::string PercentEscape(std::string_view s);
// Reverses %XX escapes alone, so that a "+" stays; false when one is malformed.
bool PercentUnescape(std::string_view s, std::string& out);

// Form encoding: keys ascending, key=value pairs joined by "&", both escaped.
std::string FormEncode(const std::map<std::string, std::vector<std::string>>& values);

// "content-type" -> "Content-Type".
std::string CanonicalHeaderKey(std::string_view name);

// "GET" -> "Get", as transport errors name a request.
std::string MethodTitle(std::string_view method);

// Hours, minutes and seconds with up to nine fractional digits ("23h59m58.5s",
// "45m0s"); under a second in ms, µs or ns ("1.5ms"); zero is "0s".
std::string DurationString(std::chrono::nanoseconds d);

}  // namespace velquarin::core
