#ifndef QOR_DATAFILE_STATEMENT_KEY_H
#define QOR_DATAFILE_STATEMENT_KEY_H

#include <string>

namespace Qor {
namespace DataFile {

/// What loaders dispatch on: a keyword and the signature letters of its arguments.
struct StatementKey
{
	std::string keyword;
	std::string signature;

	StatementKey() = default;
	StatementKey(const std::string& k, const std::string& s): keyword(k), signature(s) { }

	bool operator<(const StatementKey& other) const
	{
		int c = keyword.compare(other.keyword);
		return c<0 || (c==0 && signature<other.signature);
	}

	bool operator==(const StatementKey& other) const
	{
		return keyword==other.keyword && signature==other.signature;
	}
};

} // namespace DataFile
} // namespace Qor

#endif
