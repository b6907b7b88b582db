#ifndef QOR_GL_SL_ANALYSIS_DETAIL_SCOPED_VALUE_H
#define QOR_GL_SL_ANALYSIS_DETAIL_SCOPED_VALUE_H

namespace Qor {
namespace GL {
namespace SL {
namespace Detail {

/** Sets a visitor's context for one visit and puts the previous value back
when the visit ends, whichever way it leaves. */
template<typename T>
class ScopedValue
{
private:
	T& ref;
	T saved;

public:
	ScopedValue(T& r, const T& v): ref(r), saved(r) { ref = v; }
	~ScopedValue() { ref = saved; }
	ScopedValue(const ScopedValue&) = delete;
	ScopedValue& operator=(const ScopedValue&) = delete;
};

} // namespace Detail
} // namespace SL
} // namespace GL
} // namespace Qor

#endif
