// Feeds arbitrary bytes to the program data loader and checks that the store stays whole.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>
#include "core/io/memory.h"
#include "datafile/parser.h"
#include "gl/material/program_data.h"

namespace {

using Qor::GL::ProgramData;

// At most 32 tags in order, and records that tile the byte array exactly.
void check(const ProgramData& data)
{
	std::vector<Qor::GL::Tag> tags = data.get_uniform_tags();
	if(tags.size()>ProgramData::MAX_UNIFORMS)
		std::abort();
	std::vector<ProgramData::UniformRecord> records;
	for(std::size_t i=0; i<tags.size(); ++i)
	{
		if(i>0 && !(tags[i-1]<tags[i]))
			std::abort();
		const ProgramData::UniformRecord* r = data.find_uniform(tags[i]);
		if(!r || !r->array_size || r->data_size!=r->array_size*(r->type&0xFF))
			std::abort();
		records.push_back(*r);
	}
	std::sort(records.begin(), records.end(),
		[](const ProgramData::UniformRecord& a, const ProgramData::UniformRecord& b){ return a.data_offset<b.data_offset; });
	std::uint64_t end = 0;
	for(const ProgramData::UniformRecord& r: records)
	{
		if(r.data_offset!=end)
			std::abort();
		end += r.data_size;
	}
	if(end!=data.get_values().size())
		std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	ProgramData store;
	try
	{
		Qor::IO::Memory mem(reinterpret_cast<const char*>(data), size);
		Qor::DataFile::Parser parser(mem, "fuzz.mat");
		ProgramData::Loader loader(store);
		loader.load(parser);
	}
	catch(const std::exception&)
	{ }
	check(store);

	// Whatever was loaded survives a move and a copy into a fresh store.
	ProgramData moved(std::move(store));
	ProgramData copy;
	copy.copy_uniforms(moved);
	check(copy);
	if(!store.get_values().empty() || copy.get_uniform_tags()!=moved.get_uniform_tags())
		std::abort();
	// The copy's bytes are in tag order, the original's in creation order.
	for(Qor::GL::Tag tag: moved.get_uniform_tags())
	{
		const ProgramData::UniformRecord* a = moved.find_uniform(tag);
		const ProgramData::UniformRecord* b = copy.find_uniform(tag);
		if(a->type!=b->type || a->array_size!=b->array_size
			|| std::memcmp(moved.get_values().data()+a->data_offset, copy.get_values().data()+b->data_offset, a->data_size))
			std::abort();
	}
	return 0;
}
