#ifndef QOR_FUZZ_GL_FUZZ_CONTEXT_H
#define QOR_FUZZ_GL_FUZZ_CONTEXT_H

#include <memory>
#include "gl/device.h"
#include "graphics/display.h"
#include "graphics/window.h"

namespace QorFuzz {

/// A GL device on a small window, kept current for the whole run.
struct GLFuzzContext
{
	Qor::Graphics::Display display;
	Qor::Graphics::Window window{display, 16, 16};
	Qor::GL::Device device{window};
};

/// Call from LLVMFuzzerInitialize.  Needs DISPLAY: run the target under tests/run-with-xvfb.
inline void open_gl_fuzz_context()
{
	static std::unique_ptr<GLFuzzContext> context = std::make_unique<GLFuzzContext>();
}

} // namespace QorFuzz

#endif
