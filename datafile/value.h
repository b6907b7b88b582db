#ifndef QOR_DATAFILE_VALUE_H
#define QOR_DATAFILE_VALUE_H

#include <utility>
#include "core/variant.h"

namespace Qor {
namespace DataFile {

/// One statement argument: its signature letter and the value itself.
struct Value
{
	char sig = 0;
	Variant value;

	Value() = default;

	template<typename T>
	Value(char s, T&& v): sig(s), value(std::forward<T>(v)) { }
};

} // namespace DataFile
} // namespace Qor

#endif
