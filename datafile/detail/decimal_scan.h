#ifndef QOR_DATAFILE_DETAIL_DECIMAL_SCAN_H
#define QOR_DATAFILE_DETAIL_DECIMAL_SCAN_H

#include "datafile/detail/char_classes.h"

namespace Qor {
namespace DataFile {
namespace Internal {

inline const char* skip_digits(const char* p, const char* end)
{
	for(; p<end && is_digit(*p); ++p) ;
	return p;
}

/** Where the fraction and exponent of a decimal number that goes on at p end, both optional: a
point and digits, then 'e' or 'E', a sign and at least one digit.  Null for an exponent without
digits; fraction tells whether either part is there. */
inline const char* decimal_tail_end(const char* p, const char* end, bool& fraction)
{
	fraction = false;
	if(p<end && *p=='.')
	{
		fraction = true;
		p = skip_digits(p+1, end);
	}
	if(p<end && (*p=='e' || *p=='E'))
	{
		fraction = true;
		if(++p<end && (*p=='+' || *p=='-'))
			++p;
		const char* q = skip_digits(p, end);
		if(q==p)
			return nullptr;
		p = q;
	}
	return p;
}

} // namespace Internal
} // namespace DataFile
} // namespace Qor

#endif
