#ifndef QOR_GL_FRAME_FORMAT_H
#define QOR_GL_FRAME_FORMAT_H

#include <cstdint>
#include "gl/detail/small_list.h"
#include "gl/pixel_format.h"

namespace Qor {
namespace GL {

/**
An attachment point of a framebuffer with the kind of pixels stored there:
component count (bits 0-2), blue-first order (bit 3), component size in bytes
(bits 4-7), float (bit 8) and kind (bits 10-15: colour attachment 0 to 61,
62 depth, 63 stencil).
*/
enum FrameAttachment: std::uint16_t
{
	/// Colour attachment 0, RGBA8.
	COLOR_ATTACHMENT = 0x0014,
	/// DEPTH_COMPONENT32F.
	DEPTH_ATTACHMENT = 0xF941,
	/// STENCIL_INDEX8.
	STENCIL_ATTACHMENT = 0xFC11
};

/// Kinds of attachment past the colour attachments 0 to 61.
constexpr unsigned DEPTH_KIND = 62;
constexpr unsigned STENCIL_KIND = 63;

/// The attachment's kind: a colour attachment's number, DEPTH_KIND or STENCIL_KIND.
inline unsigned get_attachment_kind(FrameAttachment a) { return a>>10; }

/// Up to seven attachments and a sample count (0 and 1 both mean single-sampled).
class FrameFormat: public Internal::SmallList<FrameAttachment, 7>
{
public:
	static constexpr unsigned MAX_ATTACHMENTS = 7;

private:
	std::uint8_t samples = 0;

public:
	/// No attachments, 0 samples.
	FrameFormat() = default;
	/// One attachment, 1 sample.
	FrameFormat(FrameAttachment a): SmallList(a), samples(1) { }

	/// Sets the sample count (its low 8 bits).
	FrameFormat& set_samples(unsigned n);
	unsigned get_samples() const { return samples; }

	/// Same attachments and same sample count.
	bool operator==(const FrameFormat& other) const { return samples==other.samples && SmallList::operator==(other); }
	bool operator!=(const FrameFormat& other) const { return !(*this==other); }

	/// Position of the first attachment of a's kind, whatever its pixels; -1 when there is none.
	int index(FrameAttachment a) const;

	/// A copy with a appended; invalid_operation "FrameFormat::operator," when seven are there.
	friend FrameFormat operator,(const FrameFormat& f, FrameAttachment a);
	/// A copy with the last attachment retyped.
	friend FrameFormat operator,(const FrameFormat& f, PixelFormat pf);
	/// A copy with the last attachment renumbered.
	friend FrameFormat operator,(const FrameFormat& f, unsigned n);
};

// Declared here too, so that a format can start from a bare attachment.
FrameFormat operator,(const FrameFormat& f, FrameAttachment a);
FrameFormat operator,(const FrameFormat& f, PixelFormat pf);
FrameFormat operator,(const FrameFormat& f, unsigned n);

/**
The attachment with the pixels of pf; signedness, normalisation and sRGB are
not kept.  std::invalid_argument "make_typed_attachment" unless depth gets
DEPTH_COMPONENT, stencil STENCIL_INDEX, and colour RED, RG, RGB or RGBA.
*/
FrameAttachment make_typed_attachment(FrameAttachment a, PixelFormat pf);

/// Colour attachment n (0-61) with a's pixels; a must be colour attachment 0.
FrameAttachment make_indexed_attachment(FrameAttachment a, unsigned n);

/// The pixel format the attachment stores; non-float colour and depth come back normalised.
PixelFormat get_attachment_pixelformat(FrameAttachment a);

} // namespace GL
} // namespace Qor

#endif
