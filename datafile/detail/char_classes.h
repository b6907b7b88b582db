#ifndef QOR_DATAFILE_DETAIL_CHAR_CLASSES_H
#define QOR_DATAFILE_DETAIL_CHAR_CLASSES_H

namespace Qor {
namespace DataFile {
namespace Internal {

// Character classes of the C locale, independent of the process's locale.
constexpr bool is_space(int c) { return c==' ' || (c>='\t' && c<='\r'); }
constexpr bool is_digit(int c) { return c>='0' && c<='9'; }
constexpr bool is_alpha(int c) { return (c>='a' && c<='z') || (c>='A' && c<='Z'); }
constexpr bool is_alnum(int c) { return is_alpha(c) || is_digit(c); }
constexpr bool is_xdigit(int c) { return is_digit(c) || (c>='a' && c<='f') || (c>='A' && c<='F'); }

} // namespace Internal
} // namespace DataFile
} // namespace Qor

#endif
