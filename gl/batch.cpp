#include "gl/batch.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>
#include "core/format.h"
#include "datafile/exceptions.h"
#include "gl/device.h"
#include "gl/error.h"

namespace Qor {
namespace GL {

namespace {

/// Indices as T, each run after a restart index when restart is set.
template<typename T>
void write_runs(std::uint8_t* dst, const unsigned* indices, std::size_t count, std::size_t run, bool restart)
{
	const T restart_index = static_cast<T>(~T(0));
	for(std::size_t p=0; p<count; p+=run)
	{
		if(restart)
		{
			std::memcpy(dst, &restart_index, sizeof(T));
			dst += sizeof(T);
		}
		const std::size_t end = std::min(p+run, count);
		for(std::size_t i=p; i<end; ++i, dst+=sizeof(T))
		{
			const T v = static_cast<T>(indices[i]);
			std::memcpy(dst, &v, sizeof(T));
		}
	}
}

} // namespace

Batch::Batch(PrimitiveType type):
	OpenGLBatch(type),
	prim_type(type)
{
	set_index_type(UNSIGNED_SHORT);
}

void Batch::set_patch_size(unsigned n)
{
	if(prim_type!=PATCHES)
		throw invalid_operation("Batch::set_patch_size");
	if(!n)
		throw std::invalid_argument("Batch::set_patch_size");
	patch_size = n;
}

void Batch::set_data_type(DataType type)
{
	if(type==index_type)
		return;
	if(type!=UNSIGNED_SHORT && type!=UNSIGNED_INT)
		throw std::invalid_argument("Batch::set_data_type");

	std::size_t n = size();
	if(type==UNSIGNED_SHORT)
	{
		if(max_index>0xFFFE)
			throw invalid_operation("Batch::set_data_type");
		for(std::size_t i=0; i<n; ++i)
		{
			std::uint32_t v;
			std::memcpy(&v, &data[i*4], 4);
			std::uint16_t s = v;
			std::memcpy(&data[i*2], &s, 2);
		}
		data.resize(n*2);
	}
	else
	{
		data.resize(n*4);
		for(std::size_t i=n; i-->0; )
		{
			std::uint16_t s;
			std::memcpy(&s, &data[i*2], 2);
			std::uint32_t v = (s==0xFFFF ? 0xFFFFFFFFu : s);
			std::memcpy(&data[i*4], &v, 4);
		}
	}

	index_type = type;
	set_index_type(type);
	end_change();
}

void Batch::append_raw(unsigned index)
{
	// Byte by byte: push_back grows geometrically without a call per index.
	std::uint8_t bytes[4];
	if(index_type==UNSIGNED_INT)
	{
		std::uint32_t v = index;
		std::memcpy(bytes, &v, 4);
		for(std::uint8_t b: bytes)
			data.push_back(b);
	}
	else
	{
		std::uint16_t v = index;
		std::memcpy(bytes, &v, 2);
		data.push_back(bytes[0]);
		data.push_back(bytes[1]);
	}
}

void Batch::append_index(unsigned index)
{
	if(data.empty())
		max_index = index;
	else if(index>max_index)
		max_index = index;
	if(index_type==UNSIGNED_SHORT && max_index>=0xFFFF)
		set_data_type(UNSIGNED_INT);
	append_raw(index);
}

void Batch::end_change()
{
	update_offsets();
	mark_dirty();
}

Batch& Batch::append(unsigned index)
{
	append_index(index);
	end_change();
	return *this;
}

Batch& Batch::append(const std::vector<unsigned>& indices)
{
	data.reserve(data.size()+indices.size()*get_type_size(index_type));
	for(unsigned i: indices)
		append_index(i);
	end_change();
	return *this;
}

bool Batch::can_append(PrimitiveType type) const
{
	if(type!=prim_type)
		return false;
	if(prim_type==LINE_STRIP || prim_type==TRIANGLE_FAN)
		return check_restart(false);
	return true;
}

Batch& Batch::append(const Batch& other)
{
	if(other.prim_type!=prim_type)
		throw std::invalid_argument("Batch::append");
	if(prim_type==LINE_STRIP || prim_type==TRIANGLE_FAN)
		check_restart(true);
	if(other.data.empty())
		return *this;

	join(other.get_index(0));

	if(other.index_type==index_type)
	{
		// Same width: restart indices stay restarts and the bytes can be copied as they are.
		if(&other==this)
		{
			// Inserting a vector's own range into it is undefined.
			const std::vector<std::uint8_t> copy(data);
			data.insert(data.end(), copy.begin(), copy.end());
		}
		else
			data.insert(data.end(), other.data.begin(), other.data.end());
		if(other.max_index>max_index)
			max_index = other.max_index;
		end_change();
		return *this;
	}

	// The other batch's own restart indices stay restarts at this batch's width.
	unsigned other_restart = (other.index_type==UNSIGNED_INT ? 0xFFFFFFFFu : 0xFFFFu);
	std::size_t n = other.size();
	for(std::size_t i=0; i<n; ++i)
	{
		unsigned index = other.get_index(i);
		if(index==other_restart)
			append_raw(index_type==UNSIGNED_INT ? 0xFFFFFFFFu : 0xFFFFu);
		else
			append_index(index);
	}
	end_change();
	return *this;
}

Batch& Batch::append_primitive(const std::vector<unsigned>& indices)
{
	return append_primitives(indices.data(), indices.size(), indices.size());
}

Batch& Batch::append_primitives(const unsigned* indices, std::size_t count, std::size_t run)
{
	if(prim_type==LINE_STRIP || prim_type==TRIANGLE_FAN)
		check_restart(true);
	if(!count)
		return *this;
	if(!run || run>count)
		run = count;

	unsigned high = indices[0];
	for(std::size_t i=1; i<count; ++i)
		if(indices[i]>high)
			high = indices[i];
	if(data.empty() || high>max_index)
		max_index = high;
	// Widening first gives the same bytes as widening at the primitive that needs it:
	// restart indices written before become restarts of the wider type.
	if(index_type==UNSIGNED_SHORT && max_index>=0xFFFF)
		set_data_type(UNSIGNED_INT);

	const std::size_t width = get_type_size(index_type);
	const bool listed = (prim_type==POINTS || prim_type==LINES || prim_type==TRIANGLES);
	const bool restart = (!listed && check_restart(false));
	if(listed || restart)
	{
		// join puts nothing or one restart index before each primitive, so the size is known
		// and the indices go in with one resize.
		const std::size_t pos = data.size();
		data.resize(pos+(count+(restart ? (count+run-1)/run : 0))*width);
		if(width==4)
			write_runs<std::uint32_t>(data.data()+pos, indices, count, run, restart);
		else
			write_runs<std::uint16_t>(data.data()+pos, indices, count, run, restart);
	}
	else
	{
		// Degenerate triangles depend on what is there; each may bring up to three indices.
		const std::size_t needed = data.size()+(count+(count+run-1)/run*3)*width;
		if(needed>data.capacity())
			// Doubling keeps a long run of single primitives from copying the data each time.
			data.reserve(std::max(needed, data.capacity()*2));
		for(std::size_t p=0; p<count; p+=run)
		{
			const std::size_t n = std::min(run, count-p);
			join(indices[p]);
			const std::size_t pos = data.size();
			data.resize(pos+n*width);
			if(width==4)
				write_runs<std::uint32_t>(data.data()+pos, indices+p, n, n, false);
			else
				write_runs<std::uint16_t>(data.data()+pos, indices+p, n, n, false);
		}
	}
	end_change();
	return *this;
}

void Batch::join(unsigned first)
{
	if(prim_type==POINTS || prim_type==LINES || prim_type==TRIANGLES)
		return;
	if(check_restart(false))
		append_raw(index_type==UNSIGNED_INT ? 0xFFFFFFFFu : 0xFFFFu);
	else if(prim_type==TRIANGLE_STRIP && !data.empty())
	{
		// Degenerate triangles; an odd count would flip the next strip's winding.
		append_index(get_index(size()-1));
		append_index(first);
		if(size()%2)
			append_index(first);
	}
}

unsigned Batch::get_index(std::size_t i) const
{
	if(index_type==UNSIGNED_INT)
	{
		std::uint32_t v;
		std::memcpy(&v, &data[i*4], 4);
		return v;
	}
	std::uint16_t v;
	std::memcpy(&v, &data[i*2], 2);
	return v;
}

Batch::Loader::Loader(Batch& b):
	ObjectLoader<Batch>(b)
{
	add("indices", &Loader::indices);
	add("patch_size", &Loader::patch_size);
}

void Batch::Loader::indices(const std::vector<unsigned>& list)
{
	const bool had_indices = obj.size();
	const unsigned old_max = obj.get_max_index();
	obj.append(list);
	if(!list.empty() && (!had_indices || obj.get_max_index()>old_max))
		max_index_line = get_line();
}

void Batch::Loader::patch_size(unsigned n)
{
	// Checked first: the range below would suggest sizes that no other batch type takes either.
	if(obj.get_type()!=PATCHES)
		throw DataFile::data_error(get_source(), get_line(),
			format("A patch size applies only to PATCHES batches, not to %s", obj.get_type()));
	// The driver refuses a size beyond its limit only when the batch is drawn, and without a word.
	const unsigned max_size = (Device::has_current() ? Device::get_current().get_info().limits.max_patch_vertices : UINT_MAX);
	if(!n || n>max_size)
		throw std::invalid_argument(format("patch_size %d; a patch has 1 to %d vertices", n, max_size));
	obj.set_patch_size(n);
}

} // namespace GL
} // namespace Qor
