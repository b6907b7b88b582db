/*
 * Turns SPIR-V words into the records that SpirVModule hands out, and refuses malformed code with
 * invalid_module. reflect checks the header and brings the words into host byte order, a
 * Reflection walks the instructions once into maps keyed by id, and build copies those maps into
 * the module's vectors. Looking up an unknown id creates an empty record, so names, decorations
 * and entry points can come before the definition that completes them. The build steps depend on
 * their order: pointers are redirected to the copied records, recursive structs are refused, and
 * only then are structs measured.
 */
#include <algorithm>
#include <cstring>
#include <functional>
#include "gl/pipeline/detail/spirv_reading.h"
#include "gl/pipeline/spirv_module.h"

using namespace std;

namespace Qor {
namespace GL {

using namespace SpirVReading;

namespace {

/** One instruction of the walk, with its operands checked before use. */
class Instruction
{
private:
	// Points into the code vector being walked, so an Instruction is usable only while that vector
	// keeps its storage.
	const uint32_t* words;
	unsigned count;
	uint32_t bound;

public:
	Instruction(const uint32_t* w, unsigned c, uint32_t b): words(w), count(c), bound(b) { }

	unsigned size() const { return count; }

	// Word 0 holds the opcode and the length, so operands start at 1. An instruction too short for
	// its opcode throws here instead of reading into the next one.
	uint32_t word(unsigned i) const
	{
		if(i>=count)
			throw invalid_module("Invalid SPIR-V instruction length");
		return words[i];
	}

	/** An id operand; one at or above the header's bound is refused so that
	nothing sized by the bound can be indexed past its end. */
	uint32_t id(unsigned i) const
	{
		uint32_t value = word(i);
		if(value>=bound)
			throw invalid_module("SPIR-V id out of bounds");
		return value;
	}

	/** Reads the literal string at word i; returns the index of the word after it. */
	unsigned string_at(unsigned i, string& out) const
	{
		out.clear();
		// Characters are packed four to a word, lowest byte first. The text "main" fills one word
		// and its NUL needs another, so a string starting at word 3 gives 5 as the next index.
		for(; i<count; ++i)
			for(unsigned j=0; j<4; ++j)
			{
				char c = (words[i]>>(j*8))&0xFF;
				if(!c)
					return i+1;
				out += c;
			}
		throw invalid_module("Unterminated SPIR-V string literal");
	}
};

/** Grows the member list to reach the index.  Every member costs a word of
OpTypeStruct, so no real index reaches 0xFFFF; a forged one must not make
the list huge. */
SpirVModule::StructMember& get_member(SpirVModule::Struct& s, uint32_t index)
{
	if(index>=0xFFFF)
		throw invalid_module("SPIR-V member index out of bounds");
	// Member names and decorations precede OpTypeStruct, so the list grows on demand until
	// handle_type sets the final length. Growing moves the members, so a returned reference lasts
	// only until the next growth.
	if(s.members.size()<=index)
		s.members.resize(index+1);
	return s.members[index];
}

/** The extent of the last member, followed down through nested structs,
rounded up to 16 bytes. */
uint32_t get_struct_size(const SpirVModule::Struct& s)
{
	if(s.members.empty())
		return 0;
	const SpirVModule::StructMember* m = &s.members.back();
	uint32_t sum = m->offset;
	while(m->struct_type)
	{
		// Steps to the last array element; the last member inside that element then decides how
		// far the struct reaches.
		if(m->array_size)
			sum += (m->array_size-1)*m->array_stride;
		if(m->struct_type->members.empty())
			return (sum+15)&~15U;
		m = &m->struct_type->members.back();
		sum += m->offset;
	}
	sum += get_type_size(m->type);
	if(m->array_size)
		sum += (m->array_size-1)*m->array_stride;
	// A last member at offset 16 that is an array of four 12-byte elements with stride 16 ends at
	// 16+12+3*16 = 76, which rounds up to 80.
	return (sum+15)&~15U;
}

/* OpenGL drivers give a program at most 64 KiB of uniform values per block.
A program lists one uniform per element of an array of structs and sizes
its buffers by the struct, so forged array sizes or offsets beyond that
would make huge lists and allocations. */
const uint64_t MAX_UNIFORM_BYTES = 0x10000;
// Counts one record for every four bytes, which gives 16384.
const uint64_t MAX_UNIFORM_RECORDS = MAX_UNIFORM_BYTES/4;

// Stops at one byte above the limit, so a sum that is too large still compares as too large
// however much is added later.
uint64_t add_capped(uint64_t a, uint64_t b)
{
	return min(a+b, MAX_UNIFORM_BYTES+1);
}

// Divides before multiplying so that the product cannot wrap. For 0x10000 times 0x10000 the
// quotient is 1, the second factor is above it, and the result is the cap.
uint64_t multiply_capped(uint64_t a, uint64_t b)
{
	return (a && b>(MAX_UNIFORM_BYTES+1)/a ? MAX_UNIFORM_BYTES+1 : min(a*b, MAX_UNIFORM_BYTES+1));
}

/** The bytes that a struct's members reach and the uniform records that a
program lists for it, both capped just above the limit.  Nested structs are
measured once, so that a forged tower of them costs no more than its size. */
class UniformMeasure
{
private:
	map<const SpirVModule::Struct*, pair<uint64_t, uint64_t>> measured;

public:
	// Ends only because build_structs has already refused structs that contain themselves. The
	// returned reference stays valid while further structs are added, since map nodes do not move.
	const pair<uint64_t, uint64_t>& measure(const SpirVModule::Struct& s)
	{
		auto i = measured.find(&s);
		if(i!=measured.end())
			return i->second;
		uint64_t extent = 0, records = 0;
		for(const SpirVModule::StructMember& m: s.members)
		{
			uint64_t element = get_type_size(m.type), n = 1;
			if(m.struct_type)
			{
				const pair<uint64_t, uint64_t>& inner = measure(*m.struct_type);
				element = inner.first;
				// An array of 10 structs with 3 records each counts as 30, while a member of plain
				// type counts as one record even when it is an array. A struct that is no array
				// counts once.
				n = multiply_capped(max(m.array_size, 1U), inner.second);
			}
			uint64_t end = add_capped(m.offset, element);
			if(m.array_size)
				end = add_capped(end, multiply_capped(m.array_size-1, m.array_stride));
			// Takes the furthest end over all members, because offsets come from decorations and
			// need not rise with the member index.
			extent = max(extent, end);
			records = min(records+n, MAX_UNIFORM_RECORDS+1);
		}
		return measured[&s] = make_pair(extent, records);
	}
};

// Works on the merged variables, so a uniform declared twice counts once. Blocks are limited one
// by one, whereas loose uniforms share a single total. With 16-byte elements, an array of 4096
// just fits and 4097 throws.
void check_uniform_sizes(const vector<SpirVModule::Variable>& variables)
{
	const uint32_t uniform_constant = 0, uniform = 2, push_constant = 9;
	UniformMeasure measure;
	uint64_t loose_bytes = 0;
	for(const SpirVModule::Variable& v: variables)
	{
		if((v.storage==uniform || v.storage==push_constant) && v.struct_type)
		{
			const pair<uint64_t, uint64_t>& m = measure.measure(*v.struct_type);
			if(m.first>MAX_UNIFORM_BYTES || m.second>MAX_UNIFORM_RECORDS)
				throw invalid_module("SPIR-V uniform block too large");
		}
		else if(v.storage==uniform_constant && (v.location>=0 || v.binding>=0))
		{
			loose_bytes = add_capped(loose_bytes, multiply_capped(max(v.array_size, 1U), get_type_size(v.type)));
			if(loose_bytes>MAX_UNIFORM_BYTES)
				throw invalid_module("SPIR-V uniform block too large");
		}
	}
}

// Reverses the four bytes: 0x11223344 becomes 0x44332211.
uint32_t swap_bytes(uint32_t w)
{
	return (w>>24)|((w>>8)&0xFF00)|((w<<8)&0xFF0000)|(w<<24);
}

// Keeps the order of first use. The search is linear, so the cost grows with the length of the
// list.
template<typename T>
void append_once(vector<T>& list, T item)
{
	if(find(list.begin(), list.end(), item)==list.end())
		list.push_back(item);
}

} // namespace

struct SpirVModule::Reflection
{
	// Record maps hold nodes that do not move, so records point at each other
	// during the walk and are translated to the module's vectors at the end.
	map<uint32_t, string> names;
	map<uint32_t, Constant> constants;
	map<uint32_t, TypeInfo> types;
	map<uint32_t, EntryPoint> entry_points;
	map<uint32_t, Struct> structs;
	map<uint32_t, Variable> variables;
	map<uint32_t, Block> blocks;
	// Maps the result id of an access chain to the id it finally starts from, usually a variable.
	map<uint32_t, uint32_t> access_chains;
	// Only its address matters: it marks a block that a plain branch reaches. It is never put in
	// the constant map, so build_blocks turns it into a null condition.
	Constant unconditional;
	// Null outside function bodies, which keeps global declarations from being recorded as uses.
	Block* current_block = nullptr;

	void walk(const vector<uint32_t>&);
	void handle(const Instruction&);
	void handle_type(unsigned opcode, const Instruction&);
	void handle_decoration(const Instruction&);
	void handle_branch(unsigned opcode, const Instruction&);
	void note_uses(const Instruction&);
	uint32_t get_root(uint32_t) const;
	string get_name(uint32_t) const;
	void build(SpirVModule&);
	void build_structs(SpirVModule&, map<const Struct*, const Struct*>&);
	void build_variables(SpirVModule&, const map<const Struct*, const Struct*>&, map<const Variable*, const Variable*>&);
	void build_blocks(SpirVModule&, const map<const Constant*, const Constant*>&, const map<const Variable*, const Variable*>&);
};

void SpirVModule::reflect()
{
	if(code.empty())
		throw invalid_module("Empty SPIR-V code");
	// Code written with the other byte order is swapped as a whole and stored that way, so later
	// readers of the code, specialisation included, see host order.
	if(code[0]==SWAPPED_MAGIC)
		transform(code.begin(), code.end(), code.begin(), swap_bytes);
	else if(code[0]!=MagicNumber)
		throw invalid_module("SPIR-V magic number not found");
	// The walk reads the id bound from the header and starts right behind it, so a full header has
	// to be present first.
	if(code.size()<HEADER_SIZE)
		throw invalid_module("Truncated SPIR-V header");

	Reflection reflection;
	reflection.walk(code);
	reflection.build(*this);
}

void SpirVModule::Reflection::walk(const vector<uint32_t>& code)
{
	const uint32_t bound = code[BOUND_WORD];
	for(size_t i=HEADER_SIZE; i<code.size(); )
	{
		const unsigned count = get_word_count(code[i]);
		// A length of zero would keep the walk on the same word forever.
		if(!count)
			throw invalid_module("Invalid SPIR-V instruction length");
		if(code.size()-i<count)
			throw invalid_module("Truncated SPIR-V instruction");
		Instruction instr(&code[i], count, bound);
		// Handling comes before noting uses: a label has to open its block, an access chain has to
		// be registered and a local variable has to get its id before the operands are looked up.
		handle(instr);
		if(current_block)
			note_uses(instr);
		i += count;
	}
}

void SpirVModule::Reflection::handle(const Instruction& instr)
{
	const unsigned opcode = get_opcode(instr.word(0));
	string text;
	switch(opcode)
	{
	case OpName:
	{
		const uint32_t target = instr.id(1);
		instr.string_at(2, text);
		names[target] = text;
		break;
	}
	case OpMemberName:
	{
		Struct& s = structs[instr.id(1)];
		const uint32_t index = instr.word(2);
		instr.string_at(3, text);
		get_member(s, index).name = text;
		break;
	}
	case OpEntryPoint:
	{
		const uint32_t fn = instr.id(2);
		EntryPoint& ep = entry_points[fn];
		ep.id = fn;
		ep.stage = instr.word(1);
		// The interface ids start right after the name. Their OpVariable instructions come later,
		// so these pointers refer to records that are still empty and get filled in place.
		for(unsigned i=instr.string_at(3, ep.name); i<instr.size(); ++i)
			ep.interface_variables.push_back(&variables[instr.id(i)]);
		break;
	}
	case OpExecutionMode:
	{
		EntryPoint& ep = entry_points[instr.id(1)];
		if(instr.word(2)==ExecutionModeLocalSize)
			for(unsigned i=0; i<3; ++i)
				ep.compute_local_size[i] = instr.word(3+i);
		break;
	}
	case OpConstantTrue:
	case OpSpecConstantTrue:
	case OpConstantFalse:
	case OpSpecConstantFalse:
	case OpConstant:
	case OpSpecConstant:
	{
		const uint32_t id = instr.id(2);
		Constant& c = constants[id];
		// Debug names precede types, constants and variables in a module, so the name is already
		// known here.
		c.name = get_name(id);
		c.id = id;
		c.type = types[instr.id(1)].type;
		if(opcode==OpConstantTrue || opcode==OpSpecConstantTrue)
			c.i_value = 1;
		else if(opcode==OpConstantFalse || opcode==OpSpecConstantFalse)
			c.i_value = 0;
		else if(c.type==UNSIGNED_INT || c.type==INT || c.type==FLOAT)
		{
			const uint32_t w = instr.word(3);
			// Copies the raw bits, so a float constant reads back correctly through f_value of the
			// union.
			memcpy(&c.i_value, &w, 4);
		}
		else
			c.i_value = 0;
		break;
	}
	case OpVariable:
	{
		const uint32_t id = instr.id(2);
		Variable& v = variables[id];
		v.name = get_name(id);
		v.id = id;
		// The type operand of a variable is a pointer type, whose record already carries the
		// pointee's type, struct and array size along with the storage class.
		const TypeInfo& t = types[instr.id(1)];
		v.type = t.type;
		v.struct_type = t.struct_type;
		v.storage = t.storage;
		v.array_size = t.array_size;
		break;
	}
	case OpLoad:
	case OpStore:
		if(current_block)
		{
			// The pointer is operand 3 of a load, after the result type and result id, but operand
			// 1 of a store, which has no result.
			const uint32_t pointer = get_root(instr.id(opcode==OpLoad ? 3 : 1));
			append_once<const Variable*>(current_block->accessed_variables, &variables[pointer]);
		}
		break;
	case OpAccessChain:
	case OpInBoundsAccessChain:
	case OpPtrAccessChain:
	case OpInBoundsPtrAccessChain:
		// Chains of chains lead back to the variable they started from.
		access_chains[instr.id(2)] = get_root(instr.id(3));
		break;
	case OpDecorate:
	case OpMemberDecorate:
		handle_decoration(instr);
		break;
	case OpLabel:
	{
		const uint32_t id = instr.id(1);
		// An earlier branch may already have created this record and given it a condition, so only
		// the id is filled in.
		current_block = &blocks[id];
		current_block->id = id;
		break;
	}
	case OpFunctionEnd:
		current_block = nullptr;
		break;
	case OpBranch:
	case OpBranchConditional:
		handle_branch(opcode, instr);
		break;
	default:
		if(opcode>=OpTypeVoid && opcode<=OpTypePointer)
			handle_type(opcode, instr);
	}
}

void SpirVModule::Reflection::handle_type(unsigned opcode, const Instruction& instr)
{
	if(opcode==OpTypeStruct)
	{
		const uint32_t id = instr.id(1);
		Struct& s = structs[id];
		s.name = get_name(id);
		s.id = id;
		// Existing entries survive the resize, so names, offsets and strides set earlier by
		// decorations are kept. Reading the id has already ensured at least two words.
		s.members.resize(instr.size()-2);
		for(unsigned i=0; i+2<instr.size(); ++i)
		{
			const TypeInfo& member_type = types[instr.id(i+2)];
			StructMember& m = s.members[i];
			m.type = member_type.type;
			m.struct_type = member_type.struct_type;
			m.array_size = member_type.array_size;
			m.array_stride = member_type.array_stride;
		}
		// Set after the members, so a struct naming itself as a member does not point at itself.
		types[id].struct_type = &s;
		return;
	}

	const uint32_t id = instr.id(1);
	uint32_t code = 0;
	switch(opcode)
	{
	case OpTypeVoid: break;
	case OpTypeBool: code = BOOL; break;
	// The low byte is the size in bytes and 0x100 marks a signed type, so a signed 32-bit integer
	// gives 0x104. A 32-bit float gives 0x304 on the next line.
	case OpTypeInt: code = instr.word(2)/8+(instr.word(3) ? 0x100 : 0); break;
	case OpTypeFloat: code = 0x300+instr.word(2)/8; break;
	case OpTypeVector:
	{
		const uint32_t c = types[instr.id(2)].type;
		const uint32_t n = instr.word(3);
		// Adds the component count less one and multiplies the size. Four 32-bit floats give
		// 3*0x1000+0x300+4*4 = 0x3310.
		code = (n-1)*0x1000+(c&0xF00)+n*(c&0xFF);
		break;
	}
	case OpTypeMatrix:
	{
		const uint32_t c = types[instr.id(2)].type;
		const uint32_t n = instr.word(3);
		// The operand is the column type, whose row bits are kept. Four columns of 0x3310 give
		// 3*0x4000+0x3300+4*0x10 = 0xF340.
		code = (n-1)*0x4000+(c&0x3F00)+n*(c&0xFF);
		break;
	}
	case OpTypeImage:
		// The sampled component type stays in the low bits and the dimension goes above it. A
		// sampled 2D float image, dimension 1, gives 0x304+0x20000+0x100000 = 0x120304; arrayed
		// and depth images each add a further bit.
		code = types[instr.id(2)].type+(instr.word(3)+1)*0x10000;
		code |= (instr.word(5) ? 0x80000 : 0)|(instr.word(7)==1 ? 0x100000 : 0)|(instr.word(4)==1 ? 0x200000 : 0);
		break;
	case OpTypeSampledImage: code = types[instr.id(2)].type|0x100000; break;
	case OpTypeArray:
	{
		const TypeInfo element = types[instr.id(2)];
		TypeInfo& t = types[id];
		// Fields are set one by one because the ArrayStride decoration has already stored the
		// stride in this record.
		t.type = element.type;
		t.struct_type = element.struct_type;
		auto i = constants.find(instr.id(3));
		// The length operand is the id of a constant, not a number. For a specialisation constant
		// this takes its default value.
		if(i!=constants.end() && (i->second.type==UNSIGNED_INT || i->second.type==INT))
			t.array_size = i->second.i_value;
		return;
	}
	case OpTypePointer:
	{
		const TypeInfo pointee = types[instr.id(3)];
		// Copies the whole pointee record, so variables declared through the pointer also see its
		// array size and stride; only the storage class is added.
		types[id] = pointee;
		types[id].storage = instr.word(2);
		return;
	}
	default: return;
	}
	types[id].type = static_cast<DataType>(code);
}

void SpirVModule::Reflection::handle_decoration(const Instruction& instr)
{
	if(get_opcode(instr.word(0))==OpMemberDecorate)
	{
		Struct& s = structs[instr.id(1)];
		const uint32_t index = instr.word(2);
		const uint32_t decoration = instr.word(3);
		if(decoration==DecorationRowMajor)
		{
			get_member(s, index).row_major = true;
			return;
		}
		if(decoration!=DecorationBuiltIn && decoration!=DecorationOffset && decoration!=DecorationMatrixStride)
			return;
		// Read only now, because decorations such as RowMajor carry no value and reading word 4
		// for them would throw.
		const uint32_t value = instr.word(4);
		StructMember& m = get_member(s, index);
		if(decoration==DecorationBuiltIn)
			m.builtin = value;
		else if(decoration==DecorationOffset)
			m.offset = value;
		else
			m.matrix_stride = value;
		return;
	}

	const uint32_t target = instr.id(1);
	switch(instr.word(2))
	{
	case DecorationSpecId: constants[target].constant_id = instr.word(3); break;
	case DecorationArrayStride: types[target].array_stride = instr.word(3); break;
	case DecorationBuiltIn: variables[target].builtin = instr.word(3); break;
	case DecorationLocation: variables[target].location = instr.word(3); break;
	case DecorationBinding: variables[target].binding = instr.word(3); break;
	case DecorationDescriptorSet: variables[target].descriptor_set = instr.word(3); break;
	default: break;
	}
}

void SpirVModule::Reflection::handle_branch(unsigned opcode, const Instruction& instr)
{
	if(!current_block)
		return;
	if(opcode==OpBranch)
	{
		Block& target = blocks[instr.id(1)];
		// A plain branch overrides any condition. In an if without else the header may enter the
		// merge block when the condition is false, but the body branches there too, so the merge
		// block must not depend on the constant.
		target.condition = &unconditional;
		current_block->successors.push_back(&target);
		return;
	}

	Block& on_true = blocks[instr.id(2)];
	Block& on_false = blocks[instr.id(3)];
	auto i = constants.find(instr.id(1));
	if(i!=constants.end())
	{
		// The first condition stays, and so does the unconditional mark, which is non-null for
		// this purpose.
		if(!on_true.condition)
			on_true.condition = &i->second;
		if(!on_false.condition)
		{
			on_false.condition = &i->second;
			on_false.negate_condition = true;
		}
	}
	current_block->successors.push_back(&on_true);
	current_block->successors.push_back(&on_false);
}

void SpirVModule::Reflection::note_uses(const Instruction& instr)
{
	// Any operand that names a variable, directly or through a chain, is a
	// use: images reached through texel pointers, copies and interpolation
	// would otherwise look unused and be cut by specialisation.
	const unsigned opcode = get_opcode(instr.word(0));
	if(opcode==OpLabel || opcode==OpLoad || opcode==OpStore)
		return;
	// Literal operands are looked up like ids. One that happens to equal a variable's id merely
	// keeps that variable longer than needed.
	for(unsigned i=1; i<instr.size(); ++i)
	{
		auto j = variables.find(get_root(instr.word(i)));
		// An id of zero means that only a decoration or a reference has created the record and no
		// OpVariable has defined it yet.
		if(j!=variables.end() && j->second.id)
			append_once<const Variable*>(current_block->accessed_variables, &j->second);
	}
}

void SpirVModule::Reflection::build(SpirVModule& module)
{
	map<const Constant*, const Constant*> constant_map;
	// Reserving for all constants keeps the vector from moving, since the map takes element
	// addresses while it is being filled.
	module.spec_constants.reserve(constants.size());
	for(const auto& c: constants)
		if(c.second.constant_id>=0)
		{
			constant_map[&c.second] = module.spec_constants.data()+module.spec_constants.size();
			module.spec_constants.push_back(c.second);
		}

	map<const Struct*, const Struct*> struct_map;
	build_structs(module, struct_map);
	map<const Variable*, const Variable*> variable_map;
	build_variables(module, struct_map, variable_map);
	// Comes after the variables are built, because it needs merged variables and struct pointers
	// that lead into the checked structs.
	check_uniform_sizes(module.variables);

	for(const auto& e: entry_points)
	{
		module.entry_points.push_back(e.second);
		for(const Variable*& v: module.entry_points.back().interface_variables)
			v = variable_map.at(v);
	}

	build_blocks(module, constant_map, variable_map);
}

void SpirVModule::Reflection::build_structs(SpirVModule& module, map<const Struct*, const Struct*>& struct_map)
{
	module.structs.reserve(structs.size());
	for(const auto& s: structs)
	{
		struct_map[&s.second] = module.structs.data()+module.structs.size();
		module.structs.push_back(s.second);
	}
	// A second pass, because a member can refer to a struct that is copied after the one
	// containing it.
	for(Struct& s: module.structs)
		for(StructMember& m: s.members)
			if(m.struct_type)
				m.struct_type = struct_map.at(m.struct_type);

	// A forged module can make a struct contain itself; everything that
	// walks members would then never end.
	vector<char> state(module.structs.size(), 0);
	const Struct* base = module.structs.data();
	// State 1 marks structs on the current path and 2 finished ones. Meeting a 1 means a cycle,
	// while a struct shared by two others is met as a 2 and accepted.
	function<void(const Struct&)> visit = [&](const Struct& s)
	{
		char& st = state[&s-base];
		if(st==1)
			throw invalid_module("Recursive SPIR-V struct type");
		if(st==2)
			return;
		st = 1;
		for(const StructMember& m: s.members)
			if(m.struct_type)
				visit(*m.struct_type);
		st = 2;
	};
	for(const Struct& s: module.structs)
		visit(s);

	// Must follow the recursion check, since following last members through a cycle would not end.
	for(Struct& s: module.structs)
		s.size = get_struct_size(s);
}

void SpirVModule::Reflection::build_variables(SpirVModule& module, const map<const Struct*, const Struct*>& struct_map,
	map<const Variable*, const Variable*>& variable_map)
{
	// Struct pointers are compared by address, which works because both variables already point
	// into the module's structs.
	auto same_resource = [](const Variable& a, const Variable& b)
	{
		return a.storage==b.storage && a.type==b.type && a.struct_type==b.struct_type && a.location==b.location &&
			a.descriptor_set==b.descriptor_set && a.binding==b.binding;
	};

	vector<size_t> indices;
	module.variables.reserve(variables.size());
	for(const auto& v: variables)
	{
		Variable copy = v.second;
		if(copy.struct_type)
			copy.struct_type = struct_map.at(copy.struct_type);
		size_t index = module.variables.size();
		// Storage 0 is a uniform constant and 2 a uniform. Equal declarations share the record
		// with the lowest id, and every pointer to the others is redirected to it.
		if(copy.storage==0 || copy.storage==2)
		{
			auto i = find_if(module.variables.begin(), module.variables.end(),
				[&](const Variable& kept){ return same_resource(kept, copy); });
			if(i!=module.variables.end())
				index = i-module.variables.begin();
		}
		if(index==module.variables.size())
			module.variables.push_back(copy);
		indices.push_back(index);
	}

	auto k = indices.begin();
	// Runs over the map in the same order as the loop above, so the indices line up with the
	// variables.
	for(const auto& v: variables)
		variable_map[&v.second] = &module.variables[*k++];
}

void SpirVModule::Reflection::build_blocks(SpirVModule& module, const map<const Constant*, const Constant*>& constant_map,
	const map<const Variable*, const Variable*>& variable_map)
{
	module.blocks.reserve(blocks.size());
	map<const Block*, const Block*> block_map;
	// Empty blocks are placed first so that each has an address, since successors may point
	// forward or, in loops, back.
	for(const auto& b: blocks)
	{
		block_map[&b.second] = module.blocks.data()+module.blocks.size();
		module.blocks.push_back(Block());
	}

	auto b = blocks.begin();
	for(Block& block: module.blocks)
	{
		const Block& walked = (b++)->second;
		block.id = walked.id;
		block.negate_condition = walked.negate_condition;
		// Null, the unconditional mark and plain constants are all absent from this map, so such
		// blocks end up without a condition.
		auto i = constant_map.find(walked.condition);
		if(i!=constant_map.end())
		{
			block.condition = i->second;
			module.specializable = true;
		}
		// Two walked variables may have been merged into one, so duplicates have to be dropped
		// again.
		for(const Variable* v: walked.accessed_variables)
			append_once(block.accessed_variables, variable_map.at(v));
		for(const Block* s: walked.successors)
			block.successors.push_back(block_map.at(s));
	}
}

uint32_t SpirVModule::Reflection::get_root(uint32_t id) const
{
	// One step is enough, because each chain is stored with its root already resolved.
	auto i = access_chains.find(id);
	return (i!=access_chains.end() ? i->second : id);
}

string SpirVModule::Reflection::get_name(uint32_t id) const
{
	auto i = names.find(id);
	return (i!=names.end() ? i->second : string());
}

} // namespace GL
} // namespace Qor
