/*
 * Wraps a string in a memory stream and a parser that both live until the load returns; source is
 * the name used in error positions.
 */
#ifndef QOR_TESTS_GL_LOAD_TEXT_H
#define QOR_TESTS_GL_LOAD_TEXT_H

#include <string>
#include "core/io/memory.h"
#include "datafile/loader.h"
#include "datafile/parser.h"

namespace QorTest {

/// Feeds data-file text to a loader.
inline void load_text(Qor::DataFile::Loader& loader, const std::string& text, const std::string& source = "test")
{
	Qor::IO::Memory mem(text.data(), text.size());
	Qor::DataFile::Parser parser(mem, source);
	loader.load(parser);
}

} // namespace QorTest

#endif
