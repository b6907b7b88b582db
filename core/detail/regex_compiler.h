#ifndef QOR_CORE_DETAIL_REGEX_COMPILER_H
#define QOR_CORE_DETAIL_REGEX_COMPILER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Qor {
namespace Internal {

/// Turns a pattern into regex bytecode (see RegexOp), throwing bad_regex on errors.
class RegexCompiler
{
private:
	/// Where an extent ends and whether it holds a top-level '|'.
	struct Extent
	{
		std::size_t end;
		bool alternation;
	};

	const std::string& pattern;
	unsigned last_group = 0;
	unsigned depth = 0;

public:
	explicit RegexCompiler(const std::string& p): pattern(p) { }

	/// The program of the whole pattern, wrapped in group 0.
	std::string compile();

	/// Number of groups including group 0, once compile has run.
	std::uint32_t get_n_groups() const { return last_group+1; }

private:
	[[noreturn]] void fail(const char* reason, std::size_t offset) const;
	Extent prescan(std::size_t pos, bool branch_mode, bool nested) const;
	std::size_t skip_class(std::size_t pos) const;
	std::string compile_extent(std::size_t& pos, bool group_mode, bool nested);
	std::string compile_alternation(const std::vector<std::string>& branches, std::size_t error_pos) const;
	std::string parse_atom(std::size_t& pos);
	std::string parse_class(std::size_t& pos) const;
	void parse_repetition(std::size_t& pos, unsigned& min, unsigned& max) const;
	void parse_bound(std::size_t& pos, unsigned& min, unsigned& max) const;
	void append_repeated(std::string& out, const std::string& atom, unsigned min, unsigned max, std::size_t op_pos) const;
};

} // namespace Internal
} // namespace Qor

#endif
