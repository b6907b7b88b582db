/*
 * Records the names of GL calls while a log is running, by two routes. Pointers loaded by the
 * extension units are swapped for wrappers that note the name and call the saved pointer;
 * functions linked directly are defined again here and find the library's own through dlsym. Both
 * routes end in GLCallLog::record, which drops the name unless recording is on. Wrapping has to
 * follow the loading of the extensions and is not undone afterwards.
 */
#include "tests/gl/pipeline/gl_call_log.h"
#include "core/format.h"
#include "gl/extensions/all_extensions.h"

namespace QorTest {

std::vector<std::string> GLCallLog::calls;
bool GLCallLog::recording = false;

namespace {

template<auto& Slot, typename F>
struct SlotWrapper;

// The slot itself is a template argument, so each one gets its own original and name. A plain
// function pointer has no other place to keep them.
template<auto& Slot, typename R, typename... A>
struct SlotWrapper<Slot, R (*)(A...)>
{
	static inline R (*original)(A...) = nullptr;
	static inline const char* name = nullptr;

	static R call(A... args)
	{
		GLCallLog::record(name);
		return original(args...);
	}

	static void install(const char* n)
	{
		// Wrapping twice would save call as its own original and recurse without end. An empty
		// slot stays null, so there is never a wrapper with nothing to forward to.
		if(Slot==&call || !Slot)
			return;
		name = n;
		original = Slot;
		Slot = &call;
	}
};

#define WRAP(slot) SlotWrapper<Qor::GL::slot, decltype(Qor::GL::slot)>::install(#slot)

} // namespace



void GLCallLog::wrap_slots()
{
	// Asking for the support level loads each unit's pointers; slots still null at this point
	// would be skipped below.
	for(Qor::GL::Extension* e: Qor::GL::all_extensions)
		e->get_support_level();
	WRAP(glActiveTexture);
	WRAP(glBeginQuery);
	WRAP(glBindBufferBase);
	WRAP(glBindBufferRange);
	WRAP(glBindFramebuffer);
	WRAP(glBindImageTexture);
	WRAP(glBindSampler);
	WRAP(glBindTextureUnit);
	WRAP(glBindVertexArray);
	WRAP(glBlendColor);
	WRAP(glBlendEquation);
	WRAP(glBlitFramebuffer);
	WRAP(glBlitNamedFramebuffer);
	WRAP(glClearBufferfv);
	WRAP(glClearBufferiv);
	WRAP(glClipControl);
	WRAP(glDispatchCompute);
	WRAP(glDrawElementsInstanced);
	WRAP(glEndQuery);
	WRAP(glPatchParameteri);
	WRAP(glPrimitiveRestartIndex);
	WRAP(glSamplerParameterf);
	WRAP(glSamplerParameterfv);
	WRAP(glSamplerParameteri);
	WRAP(glUseProgram);
}

void GLCallLog::wrap_upload_slots()
{
	wrap_slots();
	WRAP(glBufferSubData);
	WRAP(glMapBufferRange);
	WRAP(glMapNamedBufferRange);
	WRAP(glNamedBufferSubData);
	WRAP(glUniform4fv);
	WRAP(glUniformMatrix3fv);
	WRAP(glUniformMatrix4fv);
}

#undef WRAP

} // namespace QorTest

using QorTest::GLCallLog;
using QorTest::real;

// These definitions take the place of the GL library's for the whole test executable.
#define FORWARD(ret, name, params, args) \
	extern "C" ret GLAPIENTRY name params \
	{ \
		GLCallLog::record(#name); \
		static auto real_func = real<ret (*) params>(#name); \
		return real_func args; \
	}

extern "C" void GLAPIENTRY glEnable(GLenum cap)
{
	// Written out instead of using FORWARD because the argument belongs in the log: a cap of
	// 0x3002 is recorded as "glDisable 0x3002" by its twin below.
	GLCallLog::record(Qor::format("glEnable %#x", cap));
	// The static makes the lookup run once, on the first call.
	static auto real_func = real<void (*)(GLenum)>("glEnable");
	real_func(cap);
}

extern "C" void GLAPIENTRY glDisable(GLenum cap)
{
	GLCallLog::record(Qor::format("glDisable %#x", cap));
	static auto real_func = real<void (*)(GLenum)>("glDisable");
	real_func(cap);
}

// For these only the name is logged; the arguments pass through unchanged.
FORWARD(void, glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
FORWARD(void, glScissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
FORWARD(void, glDepthFunc, (GLenum f), (f))
FORWARD(void, glDepthMask, (GLboolean m), (m))
FORWARD(void, glStencilFunc, (GLenum f, GLint r, GLuint m), (f, r, m))
FORWARD(void, glStencilOp, (GLenum a, GLenum b, GLenum c), (a, b, c))
FORWARD(void, glBlendFunc, (GLenum s, GLenum d), (s, d))
FORWARD(void, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))
FORWARD(void, glFrontFace, (GLenum m), (m))
FORWARD(void, glCullFace, (GLenum m), (m))
FORWARD(void, glBindTexture, (GLenum t, GLuint n), (t, n))
FORWARD(void, glDrawElements, (GLenum m, GLsizei c, GLenum t, const void* i), (m, c, t, i))
FORWARD(void, glFlush, (), ())

#undef FORWARD
