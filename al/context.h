#ifndef QOR_AL_CONTEXT_H
#define QOR_AL_CONTEXT_H

// The OpenAL context type, declared as its header does.
struct ALCcontext_struct;

namespace Qor {
namespace AL {

class Device;

/// An OpenAL context; the one created last is current. Destroy it before its device.
class Context
{
private:
	ALCcontext_struct* context = nullptr;

public:
	/// std::runtime_error "Couldn't create OpenAL context" on failure.
	explicit Context(Device& device);
	Context(Context&& other) noexcept;
	Context& operator=(Context&& other) noexcept;
	Context(const Context&) = delete;
	Context& operator=(const Context&) = delete;
	~Context();

	ALCcontext_struct* get_context() const { return context; }
};

} // namespace AL
} // namespace Qor

#endif
