#ifndef QOR_BENCH_GL_TIMING_H
#define QOR_BENCH_GL_TIMING_H

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>
#include <vector>
#include "gl/backends/opengl/extension.h"
#include "gl/backends/opengl/gl_api.h"

namespace QorBench {

/// The frames of one timing, and the timings of each side whose median counts.
constexpr unsigned FRAMES = 10;
constexpr unsigned REPEATS = 7;

/// An entry point of the current context; std::runtime_error with its name when it is missing.
template<typename F>
F proc(const char* name)
{
	F f = reinterpret_cast<F>(Qor::GL::get_proc_address(name));
	if(!f)
		throw std::runtime_error(name);
	return f;
}

/// A shader object compiled from one source text.
inline GLuint compile_shader(GLenum type, const char* text)
{
	static auto create = proc<PFNGLCREATESHADERPROC>("glCreateShader");
	static auto source = proc<PFNGLSHADERSOURCEPROC>("glShaderSource");
	static auto compile = proc<PFNGLCOMPILESHADERPROC>("glCompileShader");
	GLuint s = create(type);
	source(s, 1, &text, nullptr);
	compile(s);
	return s;
}

/// Seconds per frame of frames calls, the GPU's work included.
template<typename F>
double time_frames(unsigned frames, F frame)
{
	auto start = std::chrono::steady_clock::now();
	for(unsigned i=0; i<frames; ++i)
		frame();
	glFinish();
	return std::chrono::duration<double>(std::chrono::steady_clock::now()-start).count()/frames;
}

/** The median seconds per frame of ours and of theirs, each warmed up once and then timed in
alternation, so that both see the same machine state. */
template<typename A, typename B>
std::pair<double, double> time_alternating(unsigned frames, unsigned repeats, A ours, B theirs)
{
	time_frames(frames, ours);
	time_frames(frames, theirs);
	std::vector<double> a, b;
	for(unsigned r=0; r<repeats; ++r)
	{
		a.push_back(time_frames(frames, ours));
		b.push_back(time_frames(frames, theirs));
	}
	std::sort(a.begin(), a.end());
	std::sort(b.begin(), b.end());
	return { a[a.size()/2], b[b.size()/2] };
}

} // namespace QorBench

#endif
