#ifndef QOR_DATAFILE_SYMBOL_H
#define QOR_DATAFILE_SYMBOL_H

#include <string>
#include <utility>

namespace Qor {
namespace DataFile {

/// An identifier argument: an enumeration value or any other name written without quotes.
struct Symbol
{
	std::string name;

	Symbol() = default;
	explicit Symbol(std::string n): name(std::move(n)) { }
};

} // namespace DataFile
} // namespace Qor

#endif
