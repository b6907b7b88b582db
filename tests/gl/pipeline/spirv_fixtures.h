#ifndef QOR_TESTS_GL_PIPELINE_SPIRV_FIXTURES_H
#define QOR_TESTS_GL_PIPELINE_SPIRV_FIXTURES_H

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "gl/pipeline/spirv_module.h"

namespace Qor {
namespace GL {

using Words = std::vector<std::uint32_t>;

/** Options that make glslangValidator write SPIR-V for OpenGL and for Vulkan. */
extern const char GLSLANG_OPENGL[];
extern const char GLSLANG_VULKAN[];

/** glslangValidator's SPIR-V for one stage; suffix names the stage (".frag").
Fails the calling test through an exception when the tool refuses. */
Words glslang_spirv(const std::string& source, const std::string& suffix, const std::string& options);
/** spirv-link's one module from several (one entry point each). */
Words link_spirv(const std::vector<Words>&);
/** The code of a single-file SPIR-V assembly, through spirv-as. */
Words assemble_spirv(const std::string& assembly);
/** Our own compiler's SPIR-V of a source, for OpenGL. */
Words compile_spirv(const std::string& source);

std::unique_ptr<SpirVModule> load_module(const Words&);

class Program;

/** The centre pixel of a 64x64 window after three vertices drawn with the
program alone, on a cleared background of zeros. */
std::array<unsigned char, 4> draw_centre(const Program&);
/** The records that tests/gl/pipeline/spirv_records.py derives from the
module's disassembly. */
std::string oracle_records(const Words&);
/** The same records, printed from what the module reflected. */
std::string module_records(const SpirVModule&);

} // namespace GL
} // namespace Qor

#endif
