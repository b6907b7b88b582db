#ifndef QOR_TESTS_GL_PIPELINE_GL_CALL_LOG_H
#define QOR_TESTS_GL_PIPELINE_GL_CALL_LOG_H

#include <dlfcn.h>
#include <string>
#include <vector>

namespace QorTest {

/**
The GL calls the engine makes while recording is on, by entry-point name
("glEnable 0xb71" for enable and disable).  Entry points of the extension
units are counted by wrapping their loaded slots; the old functions that are
linked directly are replaced for the whole test executable.
*/
struct GLCallLog
{
	static std::vector<std::string> calls;
	static bool recording;

	/// Loads every extension unit and wraps its slots once; needs a current device.
	static void wrap_slots();
	/// Also the uniform and buffer uploads, which the pipeline tests do not count.
	static void wrap_upload_slots();
	static void start() { calls.clear(); recording = true; }
	static std::vector<std::string> stop() { recording = false; return calls; }
	static void record(std::string call) { if(recording) calls.push_back(std::move(call)); }
};

/// The GL library's own definition of an entry point that the test executable replaces.
template<typename F>
F real(const char* name)
{
	return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace QorTest

#endif
