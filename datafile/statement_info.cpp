#include "datafile/statement_info.h"
#include <cstdint>

using namespace std;

namespace Qor {
namespace DataFile {

StatementInfo::StatementInfo(const string& keyword, const string& signature):
	key(keyword, signature),
	keyword(keyword)
{
	for(char c: signature)
	{
		// Numbers are copied bytewise and may sit anywhere, but a string object needs its alignment.
		if(c=='s' || c=='e')
			args_size = (args_size+alignof(string)-1)/alignof(string)*alignof(string);
		arg_offsets.push_back(args_size);
		if(c=='b')
			args_size += sizeof(bool);
		else if(c=='i')
			args_size += sizeof(int64_t);
		else if(c=='f')
			args_size += sizeof(double);
		else if(c=='s' || c=='e')
			args_size += sizeof(string);
	}
}

} // namespace DataFile
} // namespace Qor
