/*
 * Answers which OpenGL extensions may be used, from two name sets that are filled on demand and
 * kept for the process: those disabled through the environment and those the driver reports. A
 * disabled name wins over the driver's list. Reading the driver's list needs a current device.
 */
#include "gl/backends/opengl/extension.h"
#include <GL/glx.h>
#include "core/environment.h"
#include "core/string_utils.h"
#include "gl/backends/opengl/gl_api.h"
#include "gl/device.h"

namespace Qor {
namespace GL {

namespace {

const char whitespace[] = " \t\r\n";

struct NameList
{
	std::set<std::string> names;
	// Kept apart from names because an empty set is a valid result that must not be read again.
	bool read = false;
};

NameList &disabled_list()
{
	static NameList list;
	return list;
}

NameList &driver_list()
{
	static NameList list;
	return list;
}

void insert_words(std::set<std::string> &names, const char *text)
{
	if(!text)
		return;
	for(std::string &word: split(text, whitespace))
		names.insert(std::move(word));
}

void read_driver_list(NameList &list)
{
	const DeviceInfo &info = Device::get_current().get_info();
	using GetStringi = const GLubyte *(APIENTRY *)(GLenum, GLuint);
	GetStringi get_stringi = nullptr;
	// Core profile contexts reject glGetString(GL_EXTENSIONS), so names are fetched one by one
	// where glGetStringi is found.
	if(info.api==OPENGL && info.api_version>=Version(3, 0))
		get_stringi = reinterpret_cast<GetStringi>(get_proc_address("glGetStringi"));
	if(get_stringi)
	{
		GLint count = 0;
		glGetIntegerv(GL_NUM_EXTENSIONS, &count);
		for(GLint i=0; i<count; ++i)
			if(const GLubyte *name = get_stringi(GL_EXTENSIONS, i))
				list.names.insert(reinterpret_cast<const char *>(name));
	}
	else
		insert_words(list.names, reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS)));
	// Set last, so that an exception above leaves the list to be read again.
	list.read = true;
}

} // namespace

RequiredExtension::RequiredExtension(const Extension &ext)
{
	// When this constructs a function-local static, a throw leaves the static unconstructed, so
	// the check runs again at the next call.
	if(ext.get_support_level()<1)
		throw unsupported_extension(ext.get_name());
}

bool check_version(const Version &core)
{
	return Device::get_current().get_info().api_version>=core;
}

bool is_disabled(const std::string &name)
{
	NameList &list = disabled_list();
	if(!list.read)
	{
		insert_words(list.names, getenv("QORGL_DISABLE_EXTENSIONS").c_str());
		list.read = true;
	}
	return list.names.count(name);
}

bool is_listed(const std::string &name)
{
	// Tested first, so a disabled name is answered without reading the driver's list.
	if(is_disabled(name))
		return false;
	return get_listed_extensions().count(name);
}

const std::set<std::string> &get_listed_extensions()
{
	NameList &list = driver_list();
	if(!list.read)
		read_driver_list(list);
	return list.names;
}

ProcAddress get_proc_address(const std::string &name)
{
	return glXGetProcAddressARB(reinterpret_cast<const GLubyte *>(name.c_str()));
}

} // namespace GL
} // namespace Qor
