/*
 * Packs attachment kinds and pixel layouts into 16-bit codes and turns them back into pixel
 * formats. The comma operators build a format step by step on copies: an attachment is appended,
 * while a pixel format or a number rewrites the last one through make_typed_attachment or
 * make_indexed_attachment.
 */
#include "gl/frame_format.h"
#include <stdexcept>

namespace Qor {
namespace GL {

FrameFormat& FrameFormat::set_samples(unsigned n)
{
	samples = n&0xFF;
	return *this;
}

int FrameFormat::index(FrameAttachment a) const
{
	// Just the kind is compared, so a search with COLOR_ATTACHMENT finds attachment 0 even when it
	// holds floats.
	for(unsigned i=0; i<count; ++i)
		if(get_attachment_kind(items[i])==get_attachment_kind(a))
			return i;
	return -1;
}

FrameFormat operator,(const FrameFormat& f, FrameAttachment a)
{
	return FrameFormat::pushed(f, a, "FrameFormat::operator,");
}

FrameFormat operator,(const FrameFormat& f, PixelFormat pf)
{
	auto retype = [pf](FrameAttachment a){ return make_typed_attachment(a, pf); };
	return FrameFormat::with_last(f, retype, "FrameFormat::operator,");
}

FrameFormat operator,(const FrameFormat& f, unsigned n)
{
	auto index = [n](FrameAttachment a){ return make_indexed_attachment(a, n); };
	return FrameFormat::with_last(f, index, "FrameFormat::operator,");
}

FrameAttachment make_typed_attachment(FrameAttachment a, PixelFormat pf)
{
	const PixelComponents comp = get_components(pf);
	const unsigned kind = get_attachment_kind(a);
	bool accepted;
	if(kind==DEPTH_KIND)
		accepted = (comp==DEPTH_COMPONENT);
	else if(kind==STENCIL_KIND)
		accepted = (comp==STENCIL_INDEX);
	else
		accepted = (comp==RED || comp==RG || comp==RGB || comp==RGBA);
	if(!accepted)
		throw std::invalid_argument("make_typed_attachment");

	// Keeps the kind and rebuilds the pixel bits: depth with 4-byte floats gives
	// 0xF800+1+0x40+0x100 = 0xF941, DEPTH_ATTACHMENT.
	unsigned code = a&0xFC00;
	code |= pf&7;
	code |= ((comp>>5)&1)<<3;
	code |= get_component_size(pf)<<4;
	if(is_float(get_component_type(pf)))
		code |= 0x100;
	return static_cast<FrameAttachment>(code);
}

FrameAttachment make_indexed_attachment(FrameAttachment a, unsigned n)
{
	if(get_attachment_kind(a)!=0)
		throw std::invalid_argument("make_indexed_attachment");
	// Numbers 62 and 63 would turn the code into a depth or stencil attachment.
	if(n>61)
		throw std::out_of_range("make_indexed_attachment");
	// The kind bits are zero here, so adding fills them: n = 2 makes 0x0014 into 0x0814.
	return static_cast<FrameAttachment>(a+n*1024);
}

PixelFormat get_attachment_pixelformat(FrameAttachment a)
{
	const unsigned kind = get_attachment_kind(a);
	PixelComponents comp;
	if(kind==DEPTH_KIND)
		comp = DEPTH_COMPONENT;
	else if(kind==STENCIL_KIND)
		comp = STENCIL_INDEX;
	else
		comp = static_cast<PixelComponents>((a&7)|((a&8)<<2));

	unsigned type = (a>>4)&0xF;
	// 0x300 sets the signed and float flags of DataType: size 4 becomes 0x304, FLOAT, while a
	// non-float size 1 stays UNSIGNED_BYTE.
	if(a&0x100)
		type |= 0x300;
	PixelFormat pf = make_pixelformat(comp, static_cast<DataType>(type), false);
	// Stencil indices are integers, not normalised values: the one-byte stencil
	// format the GL layer knows is 0x0111.
	if(kind==STENCIL_KIND)
		pf = static_cast<PixelFormat>(pf&~0x4000);
	return pf;
}

} // namespace GL
} // namespace Qor
