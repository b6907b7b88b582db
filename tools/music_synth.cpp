/* Renders the demo's music and encodes it as Ogg Vorbis.

  music-synth OUT.ogg

A 120 bpm stereo track at 44.1 kHz, 72 bars of four beats (144 seconds),
made of fixed patterns over the chord progression Am F C G:

  bars  0- 8  intro: pads fading in
  bars  8-16  bass and hats join
  bars 16-32  kick and lead join
  bars 32-40  breakdown: pads and a quiet lead
  bars 40-48  build: kick, a tightening snare roll and a noise riser
  bars 48-64  full: everything, snare on two and four
  bars 64-72  outro: pads and bass fading out, everything to silence over the last four

The noise comes from a fixed-seed generator and the stream has a fixed
serial number, so every run writes the same bytes. */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>
#include <vorbis/vorbisenc.h>
#include "tools/detail/atomic_file.h"

namespace {

const int rate = 44100;
const int beat_samples = rate/2;
const int bar_beats = 4;
const int n_bars = 72;
const int n_samples = n_bars*bar_beats*beat_samples;
const double two_pi = 6.283185307179586;
const int stream_serial = 0x1e6a0062;

// Chord roots and triads as MIDI notes, one chord per bar.
const int bass_roots[4] = { 45, 41, 48, 43 };
const int pad_chords[4][3] = { { 57, 60, 64 }, { 53, 57, 60 }, { 55, 60, 64 }, { 55, 59, 62 } };
// Lead: chord-tone indices for the eight eighths of a bar (3 means the root an octave up).
const int lead_pattern[2][8] = { { 0, 1, 2, 3, 2, 1, 2, 1 }, { 3, 2, 1, 2, 0, 2, 1, 3 } };

struct Stereo
{
	std::vector<float> left;
	std::vector<float> right;

	Stereo(): left(n_samples), right(n_samples) { }

	void add(long i, float v, float pan)
	{
		if(i<0 || i>=n_samples)
			return;
		left[i] += v*(1-pan)*2*0.5f;
		right[i] += v*(1+pan)*2*0.5f;
	}
};

class Noise
{
	std::uint32_t state;
public:
	explicit Noise(std::uint32_t seed): state(seed) { }
	float next()
	{
		state ^= state<<13;
		state ^= state>>17;
		state ^= state<<5;
		return float(state)/2147483648.0f-1.0f;
	}
};

double note_freq(int midi)
{
	return 440.0*std::pow(2.0, (midi-69)/12.0);
}

float saw(double phase)
{
	return float(2*(phase-std::floor(phase))-1);
}

bool in_bars(int bar, int from, int to)
{
	return bar>=from && bar<to;
}

void kick(Stereo& out, long start, float gain)
{
	double phase = 0;
	for(long i=0; i<rate*4/10; ++i)
	{
		double t = double(i)/rate;
		phase += (48+110*std::exp(-t*28))/rate;
		float env = float(std::exp(-t*7)*std::min(1.0, i/40.0));
		out.add(start+i, gain*env*float(std::sin(two_pi*phase)), 0);
	}
}

void hat(Stereo& out, Noise& noise, long start, float gain, float pan)
{
	float prev = 0;
	for(long i=0; i<rate/12; ++i)
	{
		float n = noise.next();
		float high = n-prev;
		prev = n;
		out.add(start+i, gain*float(std::exp(-double(i)/rate*70))*high, pan);
	}
}

void snare(Stereo& out, Noise& noise, long start, float gain)
{
	float low = 0;
	for(long i=0; i<rate/5; ++i)
	{
		double t = double(i)/rate;
		low += (noise.next()-low)*0.35f;
		float body = float(std::sin(two_pi*185*t)*std::exp(-t*30));
		out.add(start+i, gain*(low*float(std::exp(-t*18))+0.5f*body), 0.05f);
	}
}

void bass_note(Stereo& out, long start, long length, int midi, float gain)
{
	double phase = 0;
	float lp = 0;
	const double f = note_freq(midi);
	for(long i=0; i<length; ++i)
	{
		phase += f/rate;
		double t = double(i)/rate;
		float cutoff = 0.05f+0.25f*float(std::exp(-t*12));
		lp += (saw(phase)-lp)*cutoff;
		float env = float(std::min(1.0, i/80.0)*std::min(1.0, (length-i)/400.0));
		out.add(start+i, gain*env*lp, 0);
	}
}

void lead_note(Stereo& out, long start, long length, int midi, float gain, float pan)
{
	double phase = 0;
	float lp = 0;
	const double f = note_freq(midi);
	for(long i=0; i<length; ++i)
	{
		phase += f/rate;
		double t = double(i)/rate;
		float square = phase-std::floor(phase)<0.5 ? 1.0f : -1.0f;
		lp += (square-lp)*0.18f;
		float env = float(std::exp(-t*5)*std::min(1.0, i/60.0)*std::min(1.0, (length-i)/300.0));
		out.add(start+i, gain*env*lp, pan);
	}
}

/// Sustained chord: two detuned saws per note, one in each channel, smoothed.
void pad_chord(Stereo& out, long start, long length, const int* notes, float gain_from, float gain_to)
{
	const long fade = rate/4;
	for(int n=0; n<3; ++n)
	{
		const double f = note_freq(notes[n]);
		double pl = n*0.31;
		double pr = n*0.57;
		float lpl = 0;
		float lpr = 0;
		for(long i=0; i<length+fade; ++i)
		{
			pl += f*0.997/rate;
			pr += f*1.003/rate;
			lpl += (saw(pl)-lpl)*0.06f;
			lpr += (saw(pr)-lpr)*0.06f;
			float shape = float(std::min(1.0, double(i)/fade)*std::min(1.0, double(length+fade-i)/fade));
			float gain = gain_from+(gain_to-gain_from)*float(std::min(i, length))/length;
			long at = start+i;
			if(at>=0 && at<n_samples)
			{
				out.left[at] += gain*shape*lpl/3;
				out.right[at] += gain*shape*lpr/3;
			}
		}
	}
}

void riser(Stereo& out, Noise& noise, long start, long length, float gain)
{
	float lp = 0;
	for(long i=0; i<length; ++i)
	{
		float x = float(i)/length;
		lp += (noise.next()-lp)*(0.02f+0.5f*x*x);
		out.add(start+i, gain*x*x*lp, 0);
	}
}

Stereo render()
{
	Stereo out;
	Noise noise(0x5eed1234u);
	const long bar_samples = long(bar_beats)*beat_samples;
	const long eighth = beat_samples/2;
	for(int bar=0; bar<n_bars; ++bar)
	{
		const int chord = bar%4;
		const long bar_start = bar*bar_samples;

		// Pads everywhere but in the build; louder in the breakdown.
		float pad_from = 0.35f;
		float pad_to = 0.35f;
		if(bar<8)
		{
			pad_from = 0.35f*bar/8;
			pad_to = 0.35f*(bar+1)/8;
		}
		else if(bar>=64)
		{
			pad_from = 0.35f*(72-bar)/8;
			pad_to = 0.35f*(71-bar)/8;
		}
		else if(in_bars(bar, 32, 40))
			pad_from = pad_to = 0.5f;
		if(!in_bars(bar, 40, 48))
			pad_chord(out, bar_start, bar_samples, pad_chords[chord], pad_from, pad_to);

		const bool drums = in_bars(bar, 16, 32) || in_bars(bar, 40, 64);
		for(int b=0; b<bar_beats; ++b)
		{
			const long beat_start = bar_start+b*beat_samples;
			if(drums)
				kick(out, beat_start, 0.9f);
			if(in_bars(bar, 48, 64) && (b==1 || b==3))
				snare(out, noise, beat_start, 0.35f);
		}

		if(in_bars(bar, 8, 40) || in_bars(bar, 48, 64))
			for(int e=0; e<8; e+=2)
				hat(out, noise, bar_start+(e+1)*eighth, 0.12f, e<4 ? -0.3f : 0.3f);

		if(in_bars(bar, 40, 48))
		{
			// The roll tightens from quarters to sixteenths over the eight bars.
			const int per_beat = bar<42 ? 1 : bar<45 ? 2 : 4;
			for(int s=0; s<bar_beats*per_beat; ++s)
				snare(out, noise, bar_start+s*(beat_samples/per_beat), 0.1f+0.25f*(bar-40)/8);
			if(bar==40)
				riser(out, noise, bar_start, 8*bar_samples, 0.3f);
		}

		float bass_gain = 0.45f;
		if(bar>=64)
			bass_gain *= float(72-bar)/8;
		if(in_bars(bar, 8, 32) || in_bars(bar, 40, 72))
			for(int e=0; e<8; ++e)
				bass_note(out, bar_start+e*eighth, eighth*9/10, bass_roots[chord]+(e%4==3 ? 12 : 0), bass_gain);

		const bool lead = in_bars(bar, 16, 40) || in_bars(bar, 48, 64);
		if(lead)
		{
			const float gain = in_bars(bar, 32, 40) ? 0.08f : 0.16f;
			const int* pattern = lead_pattern[(bar/4)%2];
			for(int e=0; e<8; ++e)
			{
				int idx = pattern[e];
				int note = idx==3 ? pad_chords[chord][0]+12 : pad_chords[chord][idx]+12;
				lead_note(out, bar_start+e*eighth, eighth, note, gain, e%2 ? 0.4f : -0.4f);
			}
		}
	}

	float peak = 0;
	for(long i=0; i<n_samples; ++i)
		peak = std::max(peak, std::max(std::fabs(out.left[i]), std::fabs(out.right[i])));
	const float scale = peak>0 ? 0.9f/peak : 1;
	// The last four bars fade out as the picture fades to black: a smoothstep, squared so that
	// the last second is already below -60 dBFS rather than a quiet tail cut off at the end.
	const long fade_start = (n_bars-4)*bar_samples;
	for(long i=0; i<n_samples; ++i)
	{
		float gain = scale;
		if(i>=fade_start)
		{
			const float f = float(i-fade_start)/float(n_samples-fade_start);
			const float g = 1-f*f*(3-2*f);
			gain *= g*g;
		}
		out.left[i] *= gain;
		out.right[i] *= gain;
	}
	return out;
}

class Encoder
{
	vorbis_info vi;
	vorbis_comment vc;
	vorbis_dsp_state vd;
	vorbis_block vb;
	ogg_stream_state os;
	std::string bytes;

	void write_page(const ogg_page& page)
	{
		bytes.append(reinterpret_cast<const char*>(page.header), page.header_len);
		bytes.append(reinterpret_cast<const char*>(page.body), page.body_len);
	}

	void drain()
	{
		while(vorbis_analysis_blockout(&vd, &vb)==1)
		{
			vorbis_analysis(&vb, nullptr);
			vorbis_bitrate_addblock(&vb);
			ogg_packet packet;
			while(vorbis_bitrate_flushpacket(&vd, &packet))
			{
				ogg_stream_packetin(&os, &packet);
				ogg_page page;
				while(ogg_stream_pageout(&os, &page))
					write_page(page);
			}
		}
	}

public:
	Encoder()
	{
		vorbis_info_init(&vi);
		if(vorbis_encode_init_vbr(&vi, 2, rate, 0.3f)!=0)
		{
			vorbis_info_clear(&vi);
			throw std::runtime_error("cannot set up the Vorbis encoder");
		}
		vorbis_comment_init(&vc);
		vorbis_comment_add_tag(&vc, "TITLE", "Lorvane Party 6");
		vorbis_analysis_init(&vd, &vi);
		vorbis_block_init(&vd, &vb);
		ogg_stream_init(&os, stream_serial);

		ogg_packet header, comments, codebooks;
		vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
		ogg_stream_packetin(&os, &header);
		ogg_stream_packetin(&os, &comments);
		ogg_stream_packetin(&os, &codebooks);
		ogg_page page;
		while(ogg_stream_flush(&os, &page))
			write_page(page);
	}

	~Encoder()
	{
		ogg_stream_clear(&os);
		vorbis_block_clear(&vb);
		vorbis_dsp_clear(&vd);
		vorbis_comment_clear(&vc);
		vorbis_info_clear(&vi);
	}

	std::string encode(const Stereo& audio)
	{
		const long chunk = 4096;
		for(long pos=0; pos<n_samples; pos+=chunk)
		{
			long n = std::min(chunk, long(n_samples)-pos);
			float** buffer = vorbis_analysis_buffer(&vd, n);
			std::memcpy(buffer[0], audio.left.data()+pos, n*sizeof(float));
			std::memcpy(buffer[1], audio.right.data()+pos, n*sizeof(float));
			vorbis_analysis_wrote(&vd, n);
			drain();
		}
		vorbis_analysis_wrote(&vd, 0);
		drain();
		ogg_page page;
		while(ogg_stream_flush(&os, &page))
			write_page(page);
		return bytes;
	}
};

} // namespace

int main(int argc, char** argv)
{
	if(argc!=2)
	{
		std::fprintf(stderr, "usage: music-synth OUT.ogg\n");
		return 1;
	}
	try
	{
		Stereo audio = render();
		Encoder enc;
		QorTools::write_file_atomically(argv[1], enc.encode(audio));
		return 0;
	}
	catch(const std::exception& e)
	{
		std::fprintf(stderr, "music-synth: %s\n", e.what());
		return 1;
	}
}
