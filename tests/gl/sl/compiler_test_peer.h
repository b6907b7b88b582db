/*
 * Lets tests run single steps of the compiler, read its private state and flip its switches
 * without a full compile. The functions are static forwarders that take the compiler as an
 * argument and keep nothing themselves, so the order of the steps is up to the test.
 */
#ifndef QOR_TESTS_GL_SL_COMPILER_TEST_PEER_H
#define QOR_TESTS_GL_SL_COMPILER_TEST_PEER_H

#include <string>
#include <vector>
#include "gl/sl/compiler.h"

namespace Qor {
namespace GL {
namespace SL {

/** Reaches the compiler's private steps for the tests. */
class CompilerTestPeer
{
public:
	// Dereferences the compiler's module pointer, so the compiler must already hold a module.
	static Module& get_module(Compiler& c) { return *c.module; }
	static const std::vector<std::string>& get_imported(const Compiler& c) { return c.imported; }
	static void generate(Compiler& c, Stage& s) { c.generate(s); }
	static void generate_interfaces(Compiler& c) { c.generate_interfaces(); }
	static void resolve(Compiler& c, Stage& s, unsigned mask) { c.resolve(s, mask); }
	static bool check_errors(Compiler& c, Stage& s) { return c.check_errors(s); }
	static std::string format_diagnostics(const Compiler& c) { return c.format_diagnostics(); }
	static void remove_empty_stages(Compiler& c) { c.remove_empty_stages(); }
	static void merge_bindings(Compiler& c) { c.merge_bindings(); }
	static void set_run_optimizer(Compiler& c, bool run) { c.run_optimizer = run; }
	static void set_keep_constant_ids(Compiler& c, bool keep) { c.keep_constant_ids = keep; }
	static void set_reference(Compiler& c, bool on) { c.reference = on; }
	static void set_check_walks(Compiler& c, bool on) { c.check_walks = on; }
	using ShortcutCounts = Compiler::ShortcutCounts;
	// Refers to the compiler's own counters; copy them to compare the counts before and after a
	// step.
	static const ShortcutCounts& get_shortcut_counts(const Compiler& c) { return c.shortcut_counts; }
	static void set_expression_repeat_limit(Compiler& c, unsigned n) { c.expression_repeat_limit = n; }
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
