/*
 * Defines glGetString and glGetIntegerv in the executable itself, so that a test can replace
 * single answers while other queries pass on to the GL library. The answers are static and stay in
 * force until reset() or a new assignment, so a test that sets them must also clear them.
 */
#include "tests/gl/fake_driver.h"
#include <dlfcn.h>
#include <GL/gl.h>

namespace QorTest {

FakeDriver::Text FakeDriver::version;
FakeDriver::Text FakeDriver::glsl_version;
std::map<unsigned, int> FakeDriver::integers;

void FakeDriver::reset()
{
	version = Text();
	glsl_version = Text();
	integers.clear();
}

} // namespace QorTest

namespace {

template<typename F>
F real(const char *name)
{
	// RTLD_NEXT searches after this executable; a default lookup could find the definitions below
	// and make them call themselves forever.
	return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

const GLubyte *answer(const QorTest::FakeDriver::Text &text)
{
	// The pointer leads into the stored string, so it holds only until that text is changed or
	// reset.
	return text.null ? nullptr : reinterpret_cast<const GLubyte *>(text.value.c_str());
}

} // namespace

// These definitions take the place of the GL library's for the whole test executable.
extern "C" const GLubyte *GLAPIENTRY glGetString(GLenum name)
{
	using QorTest::FakeDriver;
	if(name==GL_VERSION && FakeDriver::version.active)
		return answer(FakeDriver::version);
	if(name==GL_SHADING_LANGUAGE_VERSION && FakeDriver::glsl_version.active)
		return answer(FakeDriver::glsl_version);
	// Looked up on the first call that needs the driver, then kept.
	static auto real_get_string = real<const GLubyte *(*)(GLenum)>("glGetString");
	return real_get_string(name);
}

extern "C" void GLAPIENTRY glGetIntegerv(GLenum name, GLint *data)
{
	auto i = QorTest::FakeDriver::integers.find(name);
	if(i!=QorTest::FakeDriver::integers.end())
	{
		*data = i->second;
		return;
	}
	static auto real_get_integerv = real<void (*)(GLenum, GLint *)>("glGetIntegerv");
	real_get_integerv(name, data);
}
