#ifndef QOR_TESTS_GL_GL_IMAGES_H
#define QOR_TESTS_GL_GL_IMAGES_H

#include <string>
#include "graphics/image.h"

namespace QorTest {

/// A decoded fixture of tests/gl/images.
inline Qor::Graphics::Image gl_image(const std::string& name)
{
	Qor::Graphics::Image img;
	img.load_file(std::string(QOR_TEST_GL_IMAGES "/")+name);
	return img;
}

} // namespace QorTest

#endif
