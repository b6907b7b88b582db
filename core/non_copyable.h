#ifndef QOR_CORE_NON_COPYABLE_H
#define QOR_CORE_NON_COPYABLE_H

namespace Qor {

/// Base of objects that must not be copied (streams, loaders, collections, ...).
class NonCopyable
{
protected:
	NonCopyable() = default;
	~NonCopyable() = default;

public:
	NonCopyable(const NonCopyable&) = delete;
	NonCopyable& operator=(const NonCopyable&) = delete;
};

} // namespace Qor

#endif
