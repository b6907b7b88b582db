#ifndef QOR_DATAFILE_SYMBOL_H
#define QOR_DATAFILE_SYMBOL_H

#include <string>

namespace Qor {
namespace DataFile {

/// An identifier argument: an enumeration value or any other name written without quotes.
struct Symbol
{
	std::string name;

	Symbol() = default;
	explicit Symbol(const std::string& n): name(n) { }
};

} // namespace DataFile
} // namespace Qor

#endif
