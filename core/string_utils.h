#ifndef QOR_CORE_STRING_UTILS_H
#define QOR_CORE_STRING_UTILS_H

#include <string>
#include <vector>

// Byte-wise text helpers in the C locale; they know nothing of character sets.
namespace Qor {

/// 0 when equal ignoring case, else the signed difference at the first differing byte.
int compare_ignore_case(const std::string& s1, const std::string& s2);
std::string to_lower(const std::string& s);
std::string to_upper(const std::string& s);

bool is_all_digits(const std::string& s);
bool is_all_alpha(const std::string& s);
bool is_all_alnum(const std::string& s);

/// Without leading and trailing spaces, tabs, carriage returns and newlines.
std::string trim(const std::string& s);

/// Appends src to dst with sep in between, only when both are non-empty.
std::string& append(std::string& dst, const std::string& sep, const std::string& src);
std::string join_pair(const std::string& a, const std::string& sep, const std::string& b);

/// C escapes; with escape_high, bytes of 128 and above become octal escapes too.
std::string c_escape(const std::string& s, bool escape_high);
/// For quoting input in messages: control bytes, DEL and bytes of 128 and above as C escapes,
/// every other byte as it is.
std::string escape_unprintable(const std::string& s);
/// A word of the input as messages quote it: whole up to 200 bytes, else its first 64 bytes,
/// "..." and its length, so that a message stays a line however long the word.
std::string shorten_word(const std::string& s);
/// Resolves C escapes; std::invalid_argument "c_unescape" on a bad one.
std::string c_unescape(const std::string& s);
/// As c_unescape, but a bad escape throws bad_escape (core/exceptions.h), which tells which one and where.
std::string c_unescape_located(const std::string& s);
/// The offset of the backslash of an octal or hexadecimal escape cut off by the end of s, which
/// unescaping drops without a word, or npos; the escapes before it must be well formed.
std::string::size_type find_cut_escape(const std::string& s);

// Negative max_split means no limit.
std::vector<std::string> split(const std::string& s, const std::string& separators, int max_split = -1);
std::vector<std::string> split(const std::string& s, char separator, int max_split = -1);
std::vector<std::string> split_by_string(const std::string& s, const std::string& separator, int max_split = -1);
std::vector<std::string> split_keep_empty(const std::string& s, const std::string& separator, int max_split = -1);
std::vector<std::string> split_keep_empty(const std::string& s, char separator, int max_split = -1);

} // namespace Qor

#endif
