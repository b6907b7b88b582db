#include "gl/vertex_array_builder.h"
#include <cmath>
#include <cstdint>
#include <cstring>
#include "gl/vertex_array.h"

namespace Qor {
namespace GL {

namespace {

template<typename T>
void store(char* dst, T value)
{
	std::memcpy(dst, &value, sizeof(T));
}

// IEEE half precision, rounding toward zero.
std::uint16_t to_half(float f)
{
	std::uint32_t bits;
	std::memcpy(&bits, &f, 4);
	std::uint16_t sign = (bits>>16)&0x8000;
	int exponent = static_cast<int>((bits>>23)&0xFF)-127+15;
	std::uint32_t mantissa = bits&0x7FFFFF;
	if(((bits>>23)&0xFF)==0xFF)
		return sign|0x7C00|(mantissa ? 0x200 : 0);
	if(exponent>=31)
		return sign|0x7C00;
	if(exponent<=0)
	{
		if(exponent<-10)
			return sign;
		mantissa |= 0x800000;
		return sign|(mantissa>>(14-exponent));
	}
	return sign|(exponent<<10)|(mantissa>>13);
}

// An integer in [lo, hi] from a float, NaN giving 0.
double clamp_to(double v, double lo, double hi)
{
	if(std::isnan(v))
		return 0;
	return v<lo ? lo : v>hi ? hi : v;
}

void store_integer(char* dst, double v, unsigned size, bool is_signed)
{
	if(is_signed)
	{
		double hi = std::ldexp(1.0, size*8-1)-1;
		std::int64_t i = static_cast<std::int64_t>(clamp_to(v, -hi-1, hi));
		if(size==1) store(dst, static_cast<std::int8_t>(i));
		else if(size==2) store(dst, static_cast<std::int16_t>(i));
		else store(dst, static_cast<std::int32_t>(i));
	}
	else
	{
		double hi = std::ldexp(1.0, size*8)-1;
		std::uint64_t i = static_cast<std::uint64_t>(clamp_to(v, 0, hi));
		if(size==1) store(dst, static_cast<std::uint8_t>(i));
		else if(size==2) store(dst, static_cast<std::uint16_t>(i));
		else store(dst, static_cast<std::uint32_t>(i));
	}
}

void store_component(char* dst, VertexAttribute attr, float value)
{
	unsigned size = get_attribute_component_size(attr);
	DataType type = get_attribute_component_type(attr);
	if(is_float(type))
	{
		if(size==4)
			store(dst, value);
		else
			store(dst, to_half(value));
	}
	else if(is_integer_attribute(attr))
		store_integer(dst, std::trunc(static_cast<double>(value)), size, is_signed(type));
	else
	{
		// Normalised: the shader sees the integer range as 0..1 or -1..1.
		bool sgn = is_signed(type);
		double range = std::ldexp(1.0, size*8-(sgn ? 1 : 0))-1;
		double v = clamp_to(value, sgn ? -1.0 : 0.0, 1.0);
		store_integer(dst, std::round(v*range), size, sgn);
	}
}

} // namespace

void VertexArrayBuilder::plan()
{
	// The format of an array is fixed once set, so the layout is worked out once.
	unsigned offset = 0;
	for(VertexAttribute attr: array.get_format())
	{
		if(!is_padding(attr))
		{
			Slot& s = slots[slot_count++];
			s.attr = attr;
			s.semantic = get_attribute_semantic(attr);
			s.offset = offset;
			s.count = get_attribute_component_count(attr);
			if(s.count>4)
				s.count = 4;
			s.plain_float = (get_attribute_component_type(attr)==FLOAT);
		}
		offset += get_attribute_size(attr);
	}
	planned = true;
}

void VertexArrayBuilder::append_vertex(const Vector4& position, const std::vector<Vector4>& values)
{
	write_vertex(array.append(), position, values);
}

void VertexArrayBuilder::write_vertex(char* ptr, const Vector4& position, const std::vector<Vector4>& values)
{
	if(!planned)
		plan();
	const std::size_t n_values = values.size();
	for(unsigned i=0; i<slot_count; ++i)
	{
		const Slot& s = slots[i];
		if(s.semantic && s.semantic>=n_values)
			continue;
		const Vector4& value = (s.semantic ? values[s.semantic] : position);
		char* dst = ptr+s.offset;
		if(s.plain_float)
		{
			// Fixed sizes let the copies compile to plain moves.  Only the components
			// written are read: a value set a part at a time is then read back as it was
			// written, without waiting for the parts to be combined.
			switch(s.count)
			{
			case 1: std::memcpy(dst, &value.x, 4); break;
			case 2: { const float f[2] = { value.x, value.y }; std::memcpy(dst, f, 8); break; }
			case 3: { const float f[3] = { value.x, value.y, value.z }; std::memcpy(dst, f, 12); break; }
			default: { const float f[4] = { value.x, value.y, value.z, value.w }; std::memcpy(dst, f, 16); break; }
			}
		}
		else
		{
			const unsigned comp_size = get_attribute_component_size(s.attr);
			for(unsigned j=0; j<s.count; ++j)
				store_component(dst+j*comp_size, s.attr, value[j]);
		}
	}
}

} // namespace GL
} // namespace Qor
