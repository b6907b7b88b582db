#ifndef QOR_DATAFILE_STATEMENT_INFO_H
#define QOR_DATAFILE_STATEMENT_INFO_H

#include <cstddef>
#include <string>
#include <vector>
#include "datafile/shared_string.h"
#include "datafile/statement_key.h"

namespace Qor {
namespace DataFile {

/// Layout of the argument buffer of one keyword in direct loading.
struct StatementInfo
{
	StatementKey key;
	/// The keyword as statements carry it, shared by all of them.
	SharedString keyword;
	std::size_t args_size = 0;
	std::vector<std::size_t> arg_offsets;

	StatementInfo(const std::string& keyword, const std::string& signature);
};

} // namespace DataFile
} // namespace Qor

#endif
