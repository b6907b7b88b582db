#ifndef QOR_DATAFILE_BINARY_PARSER_H
#define QOR_DATAFILE_BINARY_PARSER_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "datafile/parser_mode.h"
#include "datafile/statement_info.h"

namespace Qor {
namespace DataFile {

class ArgumentStore;

/**
The compact syntax: keywords as ids declared by the stream, a string table, floats of a declared
precision.  Can look ahead at the next statement's key, so that loaders load it directly.
Nothing read from the data is trusted: lengths and counts are checked against the input as it is
read, and a statement cut off by the end of the input is a data_error.
*/
class BinaryParser: public ParserMode
{
public:
	/// Exponent and mantissa widths of a float precision.
	struct FloatLayout
	{
		unsigned exponent_bits;
		unsigned mantissa_bits;

		explicit FloatLayout(unsigned precision);
	};

	/// A float split into its parts; the mantissa has its leading 1 at bit 63, or is 0.
	struct DecodedFloat
	{
		bool negative = false;
		bool infinity = false;
		int exponent = 0;
		std::uint64_t mantissa = 0;
	};

private:
	std::map<std::int32_t, std::shared_ptr<const StatementInfo>> definitions;
	/// The entries of definitions for ids below SMALL_IDS, found without a search.
	std::vector<const std::shared_ptr<const StatementInfo>*> small_ids;
	std::map<std::uint32_t, std::string> strings;
	std::int32_t float_precision = 32;
	FloatLayout float_layout = FloatLayout(32);
	/// Kept alive by its owner too, since a definition may be replaced while its statement loads.
	std::shared_ptr<const StatementInfo> peeked;
	/// Unread substatements of each open level below the top.
	std::vector<std::int32_t> nesting;

public:
	BinaryParser(Input& i, const SharedString& s);
	~BinaryParser() override;

	Statement parse() override;
	void process_control_statement(const Statement& st) override;
	const StatementKey* peek(unsigned level) override;
	bool parse_and_load(unsigned level, Loader& loader, const LoaderAction& action) override;
	bool has_lines() const override { return false; }

	static DecodedFloat decode_float(std::uint64_t bits, const FloatLayout& layout);
	static std::uint64_t encode_float(const DecodedFloat& value, const FloatLayout& layout);

private:
	void parse_statement(Statement& st, const StatementInfo& info, unsigned depth);
	std::shared_ptr<const StatementInfo> read_id();
	/// The definition entry of the next id, or null when the section ends.
	const std::shared_ptr<const StatementInfo>* read_definition();
	void define(std::int32_t id, std::shared_ptr<const StatementInfo> info);
	std::int32_t read_count();
	std::int64_t read_int();
	/// False when the input ends before the first byte or inside the integer.
	bool read_varint(std::int64_t& value);
	bool read_long_varint(std::int64_t& value);
	/// The integer of the bytes that next() returns, -1 being the end of the input.
	template<typename Next>
	bool decode_varint(Next next, std::int64_t& value) const;
	double read_float();
	bool read_bool();
	std::string read_string();
	std::string read_symbol();
	const std::string& lookup_string(std::uint32_t index) const;
	[[noreturn]] void malformed(const std::string& what) const;
};

} // namespace DataFile
} // namespace Qor

#endif
