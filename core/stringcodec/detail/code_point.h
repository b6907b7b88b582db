#ifndef QOR_CORE_STRINGCODEC_DETAIL_CODE_POINT_H
#define QOR_CORE_STRINGCODEC_DETAIL_CODE_POINT_H

#include <cstdint>

namespace Qor {
namespace StringCodec {
namespace Internal {

/** Whether a value may travel in a Unicode encoding form: not a surrogate, not above U+10FFFF, not
one of the two last code points of a plane. Negative code points arrive here as huge values. */
inline bool is_encodable(std::uint64_t ch)
{
	return ch<=0x10FFFF && (ch<0xD800 || ch>0xDFFF) && (ch&0xFFFE)!=0xFFFE;
}

} // namespace Internal
} // namespace StringCodec
} // namespace Qor

#endif
