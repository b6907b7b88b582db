/*
 * Reads one uniform back out of a ProgramData by name, so that tests can compare the stored bytes
 * as floats or as ints.
 */
#ifndef QOR_TESTS_GL_MATERIAL_UNIFORM_READER_H
#define QOR_TESTS_GL_MATERIAL_UNIFORM_READER_H

#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gl/material/program_data.h"

namespace QorTest {

/// The type and the four-byte components of one uniform; type 0 when the store lacks it.
struct UniformValue
{
	Qor::GL::DataType type = static_cast<Qor::GL::DataType>(0);
	std::vector<float> floats;
	std::vector<int> ints;
};

inline UniformValue read_uniform(const Qor::GL::ProgramData& data, const std::string& name)
{
	UniformValue v;
	const Qor::GL::ProgramData::UniformRecord* rec = data.find_uniform(Qor::GL::Tag(name));
	if(!rec)
		return v;
	v.type = rec->type;
	// Each component is taken as four bytes: a record of 12 bytes gives n = 3.
	unsigned n = rec->data_size/4;
	v.floats.resize(n);
	v.ints.resize(n);
	// Both vectors receive the same bits; only the one that matches type holds meaningful numbers.
	std::memcpy(v.floats.data(), data.get_values().data()+rec->data_offset, n*4);
	std::memcpy(v.ints.data(), data.get_values().data()+rec->data_offset, n*4);
	return v;
}

inline std::vector<float> read_floats(const Qor::GL::ProgramData& data, const std::string& name)
{
	return read_uniform(data, name).floats;
}

} // namespace QorTest

#endif
