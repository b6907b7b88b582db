#ifndef QOR_FUZZ_SL_FUZZ_H
#define QOR_FUZZ_SL_FUZZ_H

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include "gl/sl/compiler.h"
#include "gl/sl/errors.h"
#include "gl/sl/module_cache.h"

/* Gives the text to a compiler and runs the job on it.  Source errors and
missing modules are expected; any other exception aborts, as does a report
line without a position. */
template<typename F>
void run_compiler(const Qor::GL::SL::Features& features, const std::string& text, F job)
{
	bool parsed = false;
	try
	{
		Qor::GL::SL::Compiler compiler(features);
		compiler.set_source(text, "fuzz.glsl");
		parsed = true;
		job(compiler);
	}
	catch(const Qor::GL::SL::invalid_shader_source& e)
	{
		if(!std::strchr(e.what(), ':'))
			std::abort();
	}
	catch(const Qor::GL::SL::module_not_found& e)
	{
		// Imports are only fetched while parsing, and named where they are written.
		if(parsed || !e.is_located())
			std::abort();
	}
	catch(const std::runtime_error&)
	{
		std::abort();
	}
}

#endif
