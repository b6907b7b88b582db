#include "datafile/binary_parser.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <endian.h>
#include "core/exceptions.h"
#include "core/format.h"
#include "datafile/argument_store.h"
#include "datafile/exceptions.h"
#include "datafile/input.h"
#include "datafile/loader_action.h"

using namespace std;

namespace Qor {
namespace DataFile {

namespace {

/// Ten bytes hold every 64-bit value; longer runs are refused, never read on endlessly.
const unsigned MAX_INT_BYTES = 10;
/// Long strings grow by this much at a time, so that a length alone reserves nothing.
const size_t STRING_CHUNK = 65536;
/// Ids below this are looked up in a table; streams number their keywords from 1.
const int32_t SMALL_IDS = 4096;

int32_t low32(int64_t value)
{
	return static_cast<int32_t>(static_cast<uint32_t>(value));
}

/// The line feeds among n bytes, which the input counts in every form; eight at a time.
unsigned count_line_feeds(const unsigned char* p, size_t n)
{
	const uint64_t ones = 0x0101010101010101;
	const uint64_t low = ones*0x7F;
	unsigned lines = 0;
	for(; n>=8; p+=8, n-=8)
	{
		uint64_t w;
		memcpy(&w, p, sizeof(w));
		w ^= ones*'\n';
		// The top bit of each byte that was a line feed, without carries between bytes.
		const uint64_t hits = ~(((w&low)+low) | w) & (ones<<7);
		lines += static_cast<unsigned>(((hits>>7)*ones)>>56);
	}
	for(; n; ++p, --n)
		lines += (*p=='\n');
	return lines;
}

/// Takes n of the held bytes from held on.
void take_held(Input& in, const unsigned char* held, size_t n)
{
	in.take_held(reinterpret_cast<const char*>(held+n), count_line_feeds(held, n));
}

/// The argument at index of a definition statement, which the stream may have declared with fewer.
template<typename T>
const T& definition_arg(const Statement& st, unsigned index)
{
	if(index>=st.args.size())
		throw type_mismatch(typeid(T), typeid(void));
	return st.args[index].value.value<T>();
}

} // namespace

inline bool BinaryParser::read_varint(int64_t& value)
{
	// Most integers take one byte: seven bits, the top one the sign.
	const unsigned char* held;
	if(in.get_held(held) && !(held[0]&0x80))
	{
		int c = held[0];
		value = (c&0x40 ? c-0x80 : c);
		in.take_held(1);
		return true;
	}
	return read_long_varint(value);
}

BinaryParser::FloatLayout::FloatLayout(unsigned precision):
	exponent_bits(static_cast<unsigned>(log(precision)*4.3281-7)),
	mantissa_bits(precision-exponent_bits-1)
{ }

BinaryParser::BinaryParser(Input& i, const SharedString& s):
	ParserMode(i, s)
{
	define(-1, make_shared<StatementInfo>("__kwd", "iss"));
	define(-2, make_shared<StatementInfo>("__str", "is"));
	define(-3, make_shared<StatementInfo>("__flt", "i"));
}

BinaryParser::~BinaryParser() = default;

Statement BinaryParser::parse()
{
	shared_ptr<const StatementInfo> kept = move(peeked);
	const StatementInfo* info = kept.get();
	if(!info)
	{
		// No definition changes while a statement is read: the table's entry needs no reference.
		const shared_ptr<const StatementInfo>* entry = read_definition();
		if(!entry)
			return Statement();
		info = entry->get();
	}

	int32_t noted = (nesting.empty() ? 0 : nesting.back());
	Statement st;
	parse_statement(st, *info, nesting.size());
	if(noted)
		nesting.back() = noted-1;
	return st;
}

void BinaryParser::parse_statement(Statement& st, const StatementInfo& info, unsigned depth)
{
	if(depth>=MAX_DEPTH)
		too_deep();

	st.keyword = info.keyword;
	st.valid = true;
	st.control = Statement::is_control_keyword(st.keyword);
	st.source = src;
	const string& signature = info.key.signature;
	// One argument has its room inside the list already.
	if(signature.size()>1)
		st.args.reserve(signature.size());
	for(char c: signature)
	{
		if(c=='i')
			st.args.emplace_back('i', read_int());
		else if(c=='f')
			st.args.emplace_back('f', read_float());
		else if(c=='s')
			st.args.emplace_back('s', read_string());
		else if(c=='b')
			st.args.emplace_back('b', read_bool());
		else if(c=='e')
			st.args.emplace_back('e', Symbol(read_symbol()));
	}

	// No control statement comes between here and the end: the definitions stay as they are.
	int32_t count = read_count();
	// The count is the file's word: a bounded reservation, so that a false one costs nothing.
	if(count>0)
		st.sub.reserve(min(count, 16));
	for(int32_t n=count; n>0; --n)
	{
		const shared_ptr<const StatementInfo>* sub = read_definition();
		if(!sub)
			malformed("end of input inside a statement");
		st.sub.emplace_back();
		parse_statement(st.sub.back(), **sub, depth+1);
	}
}

void BinaryParser::process_control_statement(const Statement& st)
{
	if(st.keyword.size()!=5)
		return;

	if(st.keyword=="__kwd")
	{
		int32_t id = low32(definition_arg<int64_t>(st, 0));
		const string& keyword = definition_arg<string>(st, 1);
		const string& signature = definition_arg<string>(st, 2);
		if(id<1 || signature.find_first_not_of("befis")!=string::npos)
			throw bad_definition("__kwd");
		define(id, make_shared<StatementInfo>(keyword, signature));
	}
	else if(st.keyword=="__str")
	{
		int32_t index = low32(definition_arg<int64_t>(st, 0));
		const string& text = definition_arg<string>(st, 1);
		if(index<1)
			throw bad_definition("__str");
		strings[index] = text;
	}
	else if(st.keyword=="__flt")
	{
		// Wider floats do not fit the 64-bit reader, narrower ones have no exponent left.
		int32_t bits = low32(definition_arg<int64_t>(st, 0));
		if(bits<8 || bits>64)
			throw bad_definition("__flt");
		float_precision = bits;
		float_layout = FloatLayout(bits);
	}
}

const StatementKey* BinaryParser::peek(unsigned level)
{
	if(nesting.size()<level)
		throw nesting_error("bad level");

	// Substatements that a loader left unread.
	while(nesting.size()>level)
	{
		while(nesting.back()>0)
			if(!parse().valid)
				malformed("end of input inside a statement");
		peeked.reset();
		nesting.pop_back();
	}

	if(!nesting.empty() && nesting.back()==0)
	{
		peeked.reset();
		return nullptr;
	}

	if(!peeked)
		peeked = read_id();
	return (peeked ? &peeked->key : nullptr);
}

bool BinaryParser::parse_and_load(unsigned level, Loader& loader, const LoaderAction& action)
{
	if(!peeked && !peek(level))
		return false;

	shared_ptr<const StatementInfo> info = peeked;
	ArgumentStore store(*info);
	const string& signature = info->key.signature;
	for(unsigned j=0; j<signature.size(); ++j)
	{
		char c = signature[j];
		if(c=='i')
			store.set(j, read_int());
		else if(c=='f')
			store.set(j, read_float());
		else if(c=='s')
			store.get_string(j) = read_string();
		else if(c=='b')
			store.set(j, read_bool());
		else if(c=='e')
			store.get_string(j) = read_symbol();
	}

	if(!nesting.empty())
		--nesting.back();
	int32_t count = read_count();
	if(nesting.size()>=MAX_DEPTH)
		too_deep();
	nesting.push_back(count);
	peeked.reset();

	// The action may load other data from the same stream.
	in.release();
	action.execute(loader, store);
	return true;
}

void BinaryParser::define(int32_t id, shared_ptr<const StatementInfo> info)
{
	shared_ptr<const StatementInfo>& entry = definitions[id];
	entry = move(info);
	if(id>=0 && id<SMALL_IDS)
	{
		if(small_ids.size()<=static_cast<size_t>(id))
			small_ids.resize(id+1);
		small_ids[id] = &entry;
	}
}

shared_ptr<const StatementInfo> BinaryParser::read_id()
{
	const shared_ptr<const StatementInfo>* entry = read_definition();
	return (entry ? *entry : nullptr);
}

inline const shared_ptr<const StatementInfo>* BinaryParser::read_definition()
{
	// An id cut off by the end of the input ends the section like a missing one.
	int64_t value;
	if(!read_varint(value))
		return nullptr;
	const unsigned char* held;
	if(!in.get_held(held) && in.peek()<0)
		return nullptr;

	int32_t id = low32(value);
	if(id>=0 && static_cast<size_t>(id)<small_ids.size() && small_ids[id])
		return small_ids[id];
	auto i = definitions.find(id);
	if(i==definitions.end())
		throw key_error(static_cast<int>(id));
	return &i->second;
}

inline int32_t BinaryParser::read_count()
{
	int64_t count = read_int();
	if(count<0)
		malformed("negative substatement count");
	if(count>INT32_MAX)
		malformed("substatement count out of range");
	return static_cast<int32_t>(count);
}

inline int64_t BinaryParser::read_int()
{
	int64_t value;
	if(!read_varint(value))
		malformed("end of input inside a statement");
	return value;
}

bool BinaryParser::read_long_varint(int64_t& value)
{
	// Ten bytes in memory hold any integer: those are decoded where they lie.
	const unsigned char* held;
	if(in.get_held(held)>=MAX_INT_BYTES)
	{
		const unsigned char* p = held;
		bool done = decode_varint([&p]{ return *p++; }, value);
		in.take_held(p-held);
		return done;
	}
	return decode_varint([this]{ return in.get(); }, value);
}

template<typename Next>
bool BinaryParser::decode_varint(Next next, int64_t& value) const
{
	int c = next();
	if(c<0)
		return false;
	// Most integers take one byte: seven bits, the top one the sign.
	if(!(c&0x80))
	{
		value = (c&0x40 ? c-0x80 : c);
		return true;
	}

	const int first = c&0x7F;
	uint64_t acc = first;
	unsigned count = 7;
	while(true)
	{
		if(count==MAX_INT_BYTES*7)
			malformed("integer too long");
		c = next();
		if(c<0)
			return false;
		acc = (acc<<7) | (c&0x7F);
		count += 7;
		if(!(c&0x80))
			break;
	}
	/* Of the ten bytes' 70 bits the top seven of the first byte must all repeat the sign of
	the 64-bit value, else the number needs more than 64 bits and would wrap. */
	if(count>64 && first!=0 && first!=0x7F)
		malformed(format("integer out of range [%d, %d]", INT64_MIN, INT64_MAX));
	// Sign-extend from the top bit read; ten bytes already fill all 64 bits.
	uint64_t sign = uint64_t(1)<<(min(count, 64U)-1);
	value = static_cast<int64_t>((acc^sign)-sign);
	return true;
}

inline double BinaryParser::read_float()
{
	uint64_t bits = 0;
	const unsigned bytes = (float_precision+7)/8;
	const unsigned char* held;
	if(in.get_held(held)>=bytes)
	{
		if(bytes==sizeof(bits))
		{
			memcpy(&bits, held, sizeof(bits));
			bits = be64toh(bits);
		}
		else
			for(unsigned n=0; n<bytes; ++n)
				bits = (bits<<8) | held[n];
		take_held(in, held, bytes);
	}
	else
		for(unsigned n=0; n<bytes; ++n)
		{
			int c = in.get();
			if(c<0)
				malformed("end of input inside a statement");
			bits = (bits<<8) | c;
		}

	static const FloatLayout double_layout(64);
	uint64_t result = bits;
	// A normal number in the double layout is its own value; zeros, denormals and the top exponent
	// take the general path, which does not keep them as they are.
	const uint64_t field = bits>>double_layout.mantissa_bits & ((uint64_t(1)<<double_layout.exponent_bits)-1);
	if(float_layout.exponent_bits!=double_layout.exponent_bits || float_layout.mantissa_bits!=double_layout.mantissa_bits ||
		!field || field==(uint64_t(1)<<double_layout.exponent_bits)-1)
		result = encode_float(decode_float(bits, float_layout), double_layout);
	double value;
	memcpy(&value, &result, sizeof(value));
	return value;
}

bool BinaryParser::read_bool()
{
	int c = in.get();
	if(c<0)
		malformed("end of input inside a statement");
	return c!=0;
}

string BinaryParser::read_string()
{
	// A length beyond 32 bits is a corrupted one, not a shorter string or a table reference.
	int64_t value = read_int();
	if(value<INT32_MIN || value>INT32_MAX)
		malformed("string length out of range");
	int32_t length = static_cast<int32_t>(value);
	if(length<0)
		return lookup_string(0U-static_cast<uint32_t>(length));

	const unsigned char* held;
	if(in.get_held(held)>=static_cast<size_t>(length))
	{
		string result(reinterpret_cast<const char*>(held), length);
		take_held(in, held, length);
		return result;
	}

	string result;
	for(size_t left=length; left; )
	{
		size_t n = min(left, STRING_CHUNK);
		size_t done = result.size();
		result.resize(done+n);
		if(in.read(&result[done], n)!=n)
			malformed("end of input inside a string");
		left -= n;
	}
	return result;
}

string BinaryParser::read_symbol()
{
	return lookup_string(static_cast<uint32_t>(read_int()));
}

const string& BinaryParser::lookup_string(uint32_t index) const
{
	auto i = strings.find(index);
	if(i==strings.end())
		throw key_error(static_cast<unsigned>(index));
	return i->second;
}

void BinaryParser::malformed(const string& what) const
{
	throw data_error(src, 0, what);
}

BinaryParser::DecodedFloat BinaryParser::decode_float(uint64_t bits, const FloatLayout& layout)
{
	unsigned e_bits = layout.exponent_bits;
	unsigned m_bits = layout.mantissa_bits;
	uint64_t e_max = (uint64_t(1)<<e_bits)-1;
	uint64_t field = (bits>>m_bits)&e_max;

	DecodedFloat result;
	// Spare bits above the sign count as sign bits too.
	result.negative = (e_bits+m_bits<64 && (bits>>(e_bits+m_bits))!=0);
	result.infinity = (field==e_max);
	result.exponent = static_cast<int>(field)-static_cast<int>((uint64_t(1)<<(e_bits-1))-1);
	if(field && field!=e_max)
	{
		uint64_t m_mask = (uint64_t(1)<<m_bits)-1;
		result.mantissa = ((uint64_t(1)<<m_bits) | (bits&m_mask))<<(63-m_bits);
	}
	return result;
}

uint64_t BinaryParser::encode_float(const DecodedFloat& value, const FloatLayout& layout)
{
	unsigned e_bits = layout.exponent_bits;
	unsigned m_bits = layout.mantissa_bits;
	int64_t e_max = (int64_t(1)<<e_bits)-1;
	uint64_t sign = (value.negative ? uint64_t(1)<<(e_bits+m_bits) : 0);

	uint64_t mantissa = value.mantissa;
	int64_t exponent = value.exponent;
	if(m_bits<63)
	{
		// Round half up in magnitude to M+1 bits; a carry out of the top raises the exponent.
		uint64_t half = uint64_t(1)<<(62-m_bits);
		uint64_t rounded = mantissa+half;
		if(rounded<mantissa)
		{
			rounded = uint64_t(1)<<63;
			++exponent;
		}
		mantissa = rounded&~((half<<1)-1);
	}

	int64_t biased = exponent+(e_max>>1);
	if(value.infinity || biased>=e_max)
		return sign | (static_cast<uint64_t>(e_max)<<m_bits);
	if(!mantissa || biased<=0)
		return 0;
	uint64_t m_mask = (uint64_t(1)<<m_bits)-1;
	return sign | (static_cast<uint64_t>(biased)<<m_bits) | ((mantissa>>(63-m_bits))&m_mask);
}

} // namespace DataFile
} // namespace Qor
