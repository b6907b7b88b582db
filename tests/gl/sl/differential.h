#ifndef QOR_TESTS_GL_SL_DIFFERENTIAL_H
#define QOR_TESTS_GL_SL_DIFFERENTIAL_H

#include <string>
#include <vector>
#include "gl/sl/compiler.h"
#include "tests/gl/sl/compiler_test_peer.h"

namespace Qor {
namespace DataFile {
class Collection;
}
}

namespace QorTest {

/** A compile mode with its target features. */
struct DiffTarget
{
	const char* name;
	Qor::GL::SL::Compiler::Mode mode;
	Qor::GL::SL::Features features;
};

/// MODULE, PROGRAM for GL 3.3, GL 4.5 and ES 3.0, and SPIRV.
const std::vector<DiffTarget>& get_diff_targets();

/** Everything a compile gives out, as one text: the report of a failed
compile, or every stage's GLSL, the combined text or SPIR-V and the maps.
With counts, the shortcuts the compile took are stored there.  Without the
reference, the kept walks of definitions are checked against fresh ones. */
std::string compile_for_diff(const std::string& text, const std::string& name, const DiffTarget&,
	bool reference, Qor::DataFile::Collection* = nullptr,
	Qor::GL::SL::CompilerTestPeer::ShortcutCounts* counts = nullptr);

/** The shader modules written as string literals in a C++ source: adjacent
literals joined, those with a main function or a stage pragma kept. */
std::vector<std::string> extract_modules(const std::string& cpp);

/** The stage pragma line for a shader file's extension. */
std::string get_corpus_stage_pragma(const std::string& extension);

} // namespace QorTest

#endif
