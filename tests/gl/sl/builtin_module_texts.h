#ifndef QOR_TESTS_GL_SL_BUILTIN_MODULE_TEXTS_H
#define QOR_TESTS_GL_SL_BUILTIN_MODULE_TEXTS_H

#include <map>
#include <string>
#include <vector>
#include <gtest/gtest.h>

namespace QorTest {

/// The 29 built-in shader modules, by name without ".glsl".
const std::vector<std::string>& get_builtin_module_names();

/** Modules that compile only under a host that imports them first (Cook-Torrance
lighting reads the world position of common's vertex stage): the imports of the host. */
const std::map<std::string, std::vector<std::string>>& get_hosted_modules();

/// A built-in file's text; empty when there is no such file.
std::string read_builtin(const std::string& file_name);

/// The checked-in module that calls every built-in overload once.
std::string read_coverage_module();

/** The text to compile for a module name: the module's own, its host's for a
hosted module, the coverage module for "coverage". */
std::string get_compiled_text(const std::string& name);

/// The source name under which get_compiled_text is compiled.
std::string get_source_name(const std::string& name);

/// Test names for module parameters; a leading underscore is not allowed there.
std::string get_module_test_name(const testing::TestParamInfo<std::string>&);

} // namespace QorTest

#endif
