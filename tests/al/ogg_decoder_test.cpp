/*
 * Checks the Ogg Vorbis decoder behind SoundDecoder against the oggdec tool: formats, sizes,
 * samples, seeking, error texts, and files that are cut, padded or damaged. The tests encode sines
 * with make_ogg, open the bytes from memory or from a file, and mostly drain the decoder with
 * decode_all to compare the result with oggdec's PCM. Broken inputs are good files with patched
 * bytes; with_rate and page_starts follow the page headers for that. Memory given to a decoder has
 * to outlive it, and oggenc and oggdec must be installed.
 */
#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "al/exceptions.h"
#include "al/ogg_decoder.h"
#include "al/sound.h"
#include "al/sound_decoder.h"
#include "core/io/memory.h"
#include "ogg_fixtures.h"

using namespace Qor;
using namespace Qor::AL;
using QorTest::ScratchDir;

namespace {

// Drains the decoder from where it stands, so after a seek it yields the rest of the stream. A
// read of 0 ends the loop; a read shorter than step is normal, and its n bytes are kept.
// Exceptions from read pass through, which the error tests rely on.
std::string decode_all(SoundDecoder& decoder, unsigned step = 4096)
{
	std::string pcm;
	std::vector<char> buf(step);
	while(unsigned n = decoder.read(buf.data(), step))
		pcm.append(buf.data(), n);
	return pcm;
}

// The reference PCM is raw, signed, 16-bit and little-endian, the layout make_pcm writes. Each
// call overwrites ref.ogg and ref.raw in dir, so the bytes are returned rather than a path.
std::string oggdec(const ScratchDir& dir, const std::string& ogg)
{
	QorTest::write_file(dir/"ref.ogg", ogg);
	QorTest::run("oggdec -Q -R -b 16 -e 0 -s 1 -o "+dir/"ref.raw"+" "+dir/"ref.ogg");
	return QorTest::read_file(dir/"ref.raw");
}

// Ogg's page checksum: CRC-32, polynomial 0x04C11DB7, not reflected, starting at 0.
std::uint32_t ogg_crc(const std::string& page)
{
	std::uint32_t crc = 0;
	for(unsigned char c: page)
	{
		crc ^= static_cast<std::uint32_t>(c)<<24;
		for(int i = 0; i<8; ++i)
			crc = (crc&0x80000000u) ? (crc<<1)^0x04C11DB7u : crc<<1;
	}
	return crc;
}

/// The first page (the identification header) with another sample rate and a fixed checksum.
std::string with_rate(std::string ogg, std::uint32_t rate)
{
	// A page header is 27 bytes, the last of them the segment count; the lacing values after it
	// add up to the body size.
	unsigned n_segs = static_cast<unsigned char>(ogg[26]);
	unsigned page_size = 27+n_segs;
	for(unsigned i = 0; i<n_segs; ++i)
		page_size += static_cast<unsigned char>(ogg[27+i]);
	// The rate follows the packet type (1 byte), "vorbis" (6), the version (4) and the channel
	// count (1), hence 12. It is little-endian: 384001 is stored as 01 DC 05 00.
	unsigned rate_pos = 27+n_segs+12;
	for(unsigned i = 0; i<4; ++i)
		ogg[rate_pos+i] = static_cast<char>(rate>>(8*i));
	// The checksum covers the whole page with its own four bytes at zero, so they are cleared
	// first. With a wrong checksum the library would drop the page, and the decoder's limit on the
	// rate would not be reached.
	for(unsigned i = 0; i<4; ++i)
		ogg[22+i] = 0;
	std::uint32_t crc = ogg_crc(ogg.substr(0, page_size));
	for(unsigned i = 0; i<4; ++i)
		ogg[22+i] = static_cast<char>(crc>>(8*i));
	return ogg;
}

// Only E is caught, so an exception of an unrelated type escapes and fails the test; a call that
// throws nothing gives a text that matches no expected message.
template<typename E, typename F>
std::string error_text(F f)
{
	try
	{
		f();
	}
	catch(const E& e)
	{
		return e.what();
	}
	return "(no error)";
}

/// Memory whose reads fail on demand, as a broken file would.
class FailingMemory: public IO::Memory
{
public:
	bool failing = false;

	explicit FailingMemory(const std::string& data): Memory(data.data(), data.size()) { }

protected:
	std::size_t do_read(char* buf, std::size_t size) override
	{
		if(failing)
			throw std::runtime_error("disk on fire");
		return Memory::do_read(buf, size);
	}
};

} // namespace

TEST(OggDecoderTest, ChannelCountsGiveFormats)
{
	ScratchDir dir;
	struct Row { unsigned channels; unsigned format; unsigned unit; };
	const Row rows[] = { { 1, MONO16, 2 }, { 2, STEREO16, 4 } };
	for(const Row& r: rows)
	{
		std::string ogg = QorTest::make_ogg(dir, 22050, r.channels, 0.5);
		IO::Memory mem(ogg.data(), ogg.size());
		std::unique_ptr<SoundDecoder> decoder = SoundDecoder::open_io(mem);
		EXPECT_EQ(decoder->get_format(), r.format) << r.channels;
		EXPECT_EQ(get_unit_size(decoder->get_format()), r.unit);
		EXPECT_EQ(decoder->get_frequency(), 22050u);
		// Half a second at 22050 Hz is 11025 frames: 22050 bytes in mono, 44100 in stereo.
		EXPECT_EQ(decoder->get_size(), 11025u*r.unit);
	}

	std::string six = QorTest::make_ogg(dir, 22050, 6, 0.2);
	IO::Memory mem(six.data(), six.size());
	EXPECT_EQ(error_text<std::invalid_argument>([&]{ SoundDecoder::open_io(mem); }), "create_format");
}

TEST(OggDecoderTest, DecodesAsTheReferenceDecoder)
{
	ScratchDir dir;
	std::string ogg = QorTest::make_ogg(dir, 44100, 2, 10.0);
	std::string ref = oggdec(dir, ogg);
	ASSERT_EQ(ref.size(), 441000u*4);

	IO::Memory mem(ogg.data(), ogg.size());
	std::unique_ptr<SoundDecoder> decoder = SoundDecoder::open_io(mem);
	EXPECT_EQ(decoder->get_size(), ref.size());
	std::string pcm = decode_all(*decoder, 10000);
	EXPECT_TRUE(pcm==ref) << "decoded " << pcm.size() << " bytes, reference " << ref.size();
	EXPECT_TRUE(decoder->eof());
	char c;
	EXPECT_EQ(decoder->read(&c, 1), 0u);

	// Seeking keeps eof; 1.5 s at 44100 Hz stereo is byte 264600.
	decoder->seek(Time::TimeDelta(1500000));
	EXPECT_TRUE(decoder->eof());
	std::string after = decode_all(*decoder);
	EXPECT_TRUE(after==ref.substr(264600)) << after.size();

	// An offset inside a frame goes to that frame.
	decoder->seek(264603u);
	std::string part(400, 0);
	// A read may return fewer bytes than asked, so part is cut to the count and compared with as
	// much of the reference.
	part.resize(decoder->read(part.data(), part.size()));
	EXPECT_EQ(part, ref.substr(264600, part.size()));

	decoder->rewind();
	part.resize(400);
	part.resize(decoder->read(part.data(), part.size()));
	EXPECT_EQ(part, ref.substr(0, part.size()));
}

TEST(OggDecoderTest, SoundKeepsTheFirstStreamOfAChain)
{
	ScratchDir dir;
	std::string first = QorTest::make_ogg(dir, 44100, 1, 1.0);
	std::string second = QorTest::make_ogg(dir, 22050, 2, 2.0, 660.0);
	std::string ref = oggdec(dir, first);
	// The two streams differ in rate and channel count. One second of mono at 44100 Hz is 88200
	// bytes, and nothing of the second stream may show in the size, the format or the samples.
	std::string chain = first+second;

	IO::Memory mem(chain.data(), chain.size());
	std::unique_ptr<SoundDecoder> decoder = SoundDecoder::open_io(mem);
	EXPECT_EQ(decoder->get_size(), 88200u);
	EXPECT_EQ(decoder->get_format(), MONO16);
	EXPECT_EQ(decoder->get_frequency(), 44100u);
	std::string head(ref.size(), 0);
	head.resize(decoder->read(head.data(), head.size()));
	EXPECT_EQ(head, ref.substr(0, head.size()));
	char c;
	EXPECT_EQ(decoder->read(&c, 0), 0u);
	EXPECT_FALSE(decoder->eof());
	decoder.reset();

	Sound sound;
	mem.seek(0, IO::SEEK_FROM_START);
	sound.load_io(mem);
	EXPECT_EQ(sound.get_format(), MONO16);
	EXPECT_EQ(sound.get_frequency(), 44100u);
	ASSERT_EQ(sound.get_size(), ref.size());
	std::string got(sound.get_data(), sound.get_size());
	// The index equals the size when all bytes agree; otherwise the failure shows where the first
	// difference is. The size assertion above keeps std::mismatch within ref.
	EXPECT_EQ(std::mismatch(got.begin(), got.end(), ref.begin()).first-got.begin(), got.size());
}

TEST(OggDecoderTest, Errors)
{
	ScratchDir dir;
	std::string ogg = QorTest::make_ogg(dir, 44100, 2, 10.0);
	// Damage a page well after the start; the library reports the hole when it meets it.
	std::string damaged = ogg;
	for(std::size_t i = ogg.size()*6/10; i<ogg.size()*6/10+64; ++i)
		damaged[i] ^= 0x5A;
	const std::string wave("RIFF\x24\x08\0\0WAVEfmt ", 16);

	struct Row { std::string name; std::string data; std::string error; };
	const Row rows[] =
	{
		{ "wave", wave, "52 49 46 46 24 08 00 00" },
		{ "empty", "", "empty data" },
		{ "one byte", "O", "4F (1 byte, shorter than any signature)" },
		{ "short", "abc", "61 62 63 (3 bytes, shorter than any signature)" },
		{ "only signature", "OggS", "ov_open_callbacks: " },
		{ "not vorbis", "OggS"+std::string(60, '\0'), "ov_open_callbacks: " },
		{ "rate too high", with_rate(ogg, 384001), "unsupported sample rate 384001" },
		{ "damaged page", damaged, "ov_read: Missing or corrupt data" }
	};
	for(const Row& r: rows)
	{
		SCOPED_TRACE(r.name);
		IO::Memory mem(r.data.data(), r.data.size());
		std::string error;
		std::unique_ptr<SoundDecoder> decoder;
		try
		{
			decoder = SoundDecoder::open_io(mem);
			decode_all(*decoder);
		}
		catch(const std::runtime_error& e)
		{
			error = e.what();
			// An expected text that ends in a space is a prefix: the library's reason after it is
			// left open, and the type must be ogg_error. The other rows, apart from the damaged
			// page, must be refused as unsupported_sound.
			if(r.error.back()==' ')
			{
				EXPECT_NE(dynamic_cast<const ogg_error*>(&e), nullptr);
			}
			else if(r.name!="damaged page")
			{
				EXPECT_NE(dynamic_cast<const unsupported_sound*>(&e), nullptr);
			}
		}
		EXPECT_EQ(error.substr(0, r.error.size()), r.error) << error;
		// The decoder is set only if opening succeeded, as in the damaged row, where reading fails
		// later; a failed read must not count as the end.
		if(decoder)
		{
			EXPECT_FALSE(decoder->eof());
		}
		if(r.name=="wave")
		{
			EXPECT_EQ(mem.tell(), 0);
		}
	}

	// The highest rate accepted still opens.
	std::string edge = with_rate(ogg, 384000);
	IO::Memory mem(edge.data(), edge.size());
	EXPECT_EQ(SoundDecoder::open_io(mem)->get_frequency(), 384000u);
}

// Where each page of a whole Ogg file starts.
std::vector<std::size_t> page_starts(const std::string& ogg)
{
	std::vector<std::size_t> starts;
	// Steps from header to header by the sizes they state, without looking for a signature, so the
	// data must begin at a page. Two lacing values 255 and 10 give a page of 27+2+265 = 294 bytes.
	for(std::size_t pos = 0; pos+27<=ogg.size(); )
	{
		starts.push_back(pos);
		unsigned n_segs = static_cast<unsigned char>(ogg[pos+26]);
		std::size_t end = pos+27+n_segs;
		for(unsigned i = 0; i<n_segs; ++i)
			end += static_cast<unsigned char>(ogg[pos+27+i]);
		pos = end;
	}
	return starts;
}

TEST(OggDecoderTest, HostileEnds)
{
	ScratchDir dir;
	std::string ogg = QorTest::make_ogg(dir, 44100, 2, 4.0);
	std::string ref = oggdec(dir, ogg);
	const std::string junk(5000, '\x55');
	const std::vector<std::size_t> pages = page_starts(ogg);
	ASSERT_GT(pages.size(), 4u);
	const std::size_t last_page = pages.back();
	const std::size_t middle_page = pages[pages.size()/2];

	// Page starts that pass a look at the header, 512 KiB apart: none has a good checksum.
	std::string false_pages(3u<<20, '\x55');
	for(std::size_t pos = 0; pos<false_pages.size(); pos += 512u<<10)
		false_pages.replace(pos, 38, std::string("OggS\0\0", 6)+std::string(20, '\0')+'\x0a'+std::string(10, 'x'));

	// A page near the end whose lacing claims more than the file holds: the library waits there
	// for the rest of that page, so the music ends there, but the stream's closing page follows.
	std::string bad_lacing = ogg;
	const std::size_t bad_page = pages[pages.size()-2];
	// 65307 is the largest page: 27 header bytes, 255 lacing values and 255*255 body bytes. The
	// page must claim to run past the end of the file, and the 27+255 bytes overwritten must stop
	// short of the last page, which has to stay intact.
	ASSERT_GT(bad_page+65307, ogg.size());
	ASSERT_GT(last_page-bad_page, 27u+255u);
	bad_lacing[bad_page+26] = '\xff';
	bad_lacing.replace(bad_page+27, 255, std::string(255, '\xff'));

	// Each row's file is the music, then a hole of `hole` bytes, then `tail`.
	struct Row
	{
		std::string name; std::string data; std::uintmax_t hole; std::string tail; bool truncated;
		// -1 means that no damage is reported; otherwise this is the offset of the page where the
		// music breaks off.
		std::int64_t damage = -1;
	};
	const Row rows[] =
	{
		{ "whole", ogg, 0, "", false },
		{ "padded to 1 GiB", ogg, (1u<<30)-ogg.size(), "", false },
		{ "junk after the end", ogg+junk, 0, "", false },
		{ "junk after the end with false page starts", ogg+false_pages, 0, "", false },
		// Within the library's own reach for a first page.
		{ "junk before the first page", "OggS"+std::string(60000, '\x55')+ogg, 0, "", false },
		// Data past a long run without a page is not the music's.
		{ "a stream after a long hole", ogg, 2u<<20, ogg, false },
		{ "cut in half", ogg.substr(0, ogg.size()/2), 0, "", true },
		{ "cut in half and padded", ogg.substr(0, ogg.size()/2), 3u<<20, "", true },
		{ "cut inside a page header", ogg.substr(0, last_page+13), 0, "", true },
		{ "a long hole in the middle", ogg.substr(0, middle_page), 2u<<20, ogg.substr(middle_page), false,
			static_cast<std::int64_t>(middle_page) },
		{ "lacing past the end", bad_lacing, 0, "", false, static_cast<std::int64_t>(bad_page) }
	};
	for(const Row& r: rows)
	{
		SCOPED_TRACE(r.name);
		std::string path = dir/"hostile.ogg";
		QorTest::write_file(path, r.data);
		// Growing the file fills the hole with zeros without building them in memory; the tail is
		// then appended behind it.
		std::filesystem::resize_file(path, r.data.size()+r.hole);
		if(!r.tail.empty())
		{
			std::ofstream out(path, std::ios::binary|std::ios::app);
			out.write(r.tail.data(), r.tail.size());
		}

		std::unique_ptr<SoundDecoder> decoder = SoundDecoder::open_file(path);
		EXPECT_EQ(decoder->is_truncated(), r.truncated);
		EXPECT_EQ(decoder->get_damage_offset(), r.damage);
		std::string pcm = decode_all(*decoder, 65536);
		if(r.truncated || r.damage>=0)
		{
			// The music ends where the reference decoder ends on the data before the hole.
			std::string cut_ref = oggdec(dir, r.data);
			EXPECT_GT(pcm.size(), 0u);
			// Makes sure that the row really lost music; otherwise the comparison would say
			// nothing about where decoding stops.
			EXPECT_LT(cut_ref.size(), ref.size());
			EXPECT_TRUE(pcm==cut_ref) << pcm.size() << " bytes, reference " << cut_ref.size();
		}
		else
		{
			EXPECT_EQ(decoder->get_size(), ref.size());
			EXPECT_TRUE(pcm==ref) << pcm.size();
			// Seeking looks for pages up to the end of the music, not of the file.
			decoder->seek(Time::TimeDelta(3000000));
			EXPECT_TRUE(decode_all(*decoder)==ref.substr(529200));
		}
	}
}

// Codes without a text of their own come out as their number, whether they lie between known ones
// (-135, -136) or are positive (7).
TEST(OggDecoderTest, ErrorTexts)
{
	const std::pair<int, const char*> rows[] =
	{
		{ -1, "No data available" }, { -3, "Missing or corrupt data" }, { -128, "Read error" },
		{ -129, "Internal inconsistency" }, { -130, "Not implemented" }, { -131, "Invalid argument" },
		{ -132, "Not Vorbis data" }, { -133, "Corrupt Vorbis header" }, { -134, "Unsupported version" },
		{ -135, "Unknown error (-135)" }, { -136, "Unknown error (-136)" }, { -137, "Bad link" },
		{ -138, "Stream is not seekable" }, { 7, "Unknown error (7)" }
	};
	for(const auto& r: rows)
		EXPECT_EQ(std::string(ogg_error("ov_read", r.first).what()), std::string("ov_read: ")+r.second);
}

TEST(OggDecoderTest, StreamErrorsPassThroughTheLibrary)
{
	ScratchDir dir;
	std::string ogg = QorTest::make_ogg(dir, 44100, 2, 2.0);

	FailingMemory mem(ogg);
	std::unique_ptr<SoundDecoder> decoder = SoundDecoder::open_io(mem);
	std::string buf(100000, 0);
	EXPECT_GT(decoder->read(buf.data(), buf.size()), 0u);

	// The stream's own error comes out, not the library's "Read error".
	mem.failing = true;
	EXPECT_EQ(error_text<std::runtime_error>([&]{ decode_all(*decoder); }), "disk on fire");
	EXPECT_EQ(error_text<std::runtime_error>([&]{ decoder->seek(1000u); decode_all(*decoder); }), "disk on fire");

	mem.seek(0, IO::SEEK_FROM_START);
	// Constructed directly, without open_io, so that the failing read is met while OggDecoder
	// itself opens the stream.
	EXPECT_EQ(error_text<std::runtime_error>([&]{ OggDecoder other(mem); }), "disk on fire");
}

// The test holds no stream of its own: decoding after open_file has returned works only if the
// decoder keeps the file open.
TEST(OggDecoderTest, OpenFileOwnsTheFile)
{
	ScratchDir dir;
	std::string ogg = QorTest::make_ogg(dir, 8000, 1, 0.25);
	QorTest::write_file(dir/"a.ogg", ogg);
	std::unique_ptr<SoundDecoder> decoder = SoundDecoder::open_file(dir/"a.ogg");
	EXPECT_EQ(decode_all(*decoder), oggdec(dir, ogg));

	QorTest::write_file(dir/"b.wav", "RIFF\x24\x08");
	EXPECT_EQ(error_text<unsupported_sound>([&]{ SoundDecoder::open_file(dir/"b.wav"); }), "52 49 46 46 24 08");
}
