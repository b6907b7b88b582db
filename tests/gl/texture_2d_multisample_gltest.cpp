// Multisample textures against Mesa, whose llvmpipe allows 4 samples.
#include <stdexcept>
#include <gtest/gtest.h>
#include "gl/device.h"
#include "gl/error.h"
#include "gl/texture_2d_multisample.h"
#include "graphics/image.h"
#include "tests/gl/gl_device_fixture.h"

using namespace Qor::GL;
using Texture2DMultisampleTest = QorTest::GLDeviceTest;

TEST_F(Texture2DMultisampleTest, Storage)
{
	// The limits come from the device, so the refused counts stay out of range on drivers that
	// allow more samples.
	const unsigned max = device.get_info().limits.max_samples;
	Texture2DMultisample tex;
	EXPECT_EQ(0U, tex.get_data_size());
	// Too many samples, no samples, no width and no height are all bad arguments on a texture
	// without storage.
	const struct { unsigned w, h, samples; } refused[] = { { 1920, 1080, max*2 }, { 1920, 1080, 0 }, { 0, 1080, 4 }, { 1920, 0, max+1 } };
	for(const auto& r: refused)
	{
		try
		{
			tex.storage(RGBA8, r.w, r.h, r.samples);
			ADD_FAILURE() << "accepted " << r.samples << " samples";
		}
		catch(const std::invalid_argument& e)
		{
			EXPECT_STREQ("Texture2DMultisample::storage", e.what());
		}
	}
	// A refused call must not leave a size behind, or the valid one below would count as a
	// mismatch.
	EXPECT_EQ(0U, tex.get_width());

	tex.storage(RGBA8, 1920, 1080, max);
	EXPECT_EQ(1U, tex.get_n_levels());
	EXPECT_NE(0U, tex.get_id());
	EXPECT_NO_THROW(tex.storage(RGBA8, 1920, 1080, max));
	EXPECT_THROW(tex.storage(RGBA8, 1920, 1080, max/2), incompatible_data);
	// Zero samples now differ from the existing storage, so the error is incompatible_data where a
	// fresh texture gives invalid_argument.
	EXPECT_THROW(tex.storage(RGBA8, 1920, 1080, 0), incompatible_data);

	Texture2DMultisample small;
	small.storage(RGBA8, 16, 16, 4);
	// Every sample is counted: 16*16 pixels, 4 samples, 4 bytes each.
	EXPECT_EQ(4096U, small.get_data_size());
}

TEST_F(Texture2DMultisampleTest, UploadsRefused)
{
	Qor::Graphics::Image img;
	img.load_file(QOR_TEST_IMAGES "/rgba.png");
	const char data[16] = { };
	Texture2DMultisample tex;
	// The first round has no storage and the second does, and the error must be the same in both.
	for(int with_storage=0; with_storage<2; ++with_storage)
	{
		if(with_storage)
			tex.storage(RGBA8, 2, 2, 4);
		// Covers the three ways in: raw data, a loaded image and a file name.
		for(int i=0; i<3; ++i)
		{
			try
			{
				if(i==0)
					tex.image(0, data, sizeof(data));
				else if(i==1)
					tex.image(img, 1);
				else
					tex.image(std::string(QOR_TEST_IMAGES "/rgba.png"), 1);
				ADD_FAILURE() << "upload " << i << " accepted";
			}
			catch(const invalid_operation& e)
			{
				EXPECT_STREQ("Texture2DMultisample::image", e.what());
			}
		}
	}
}
