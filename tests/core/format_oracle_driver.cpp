// Reads "format<TAB>d|i<TAB>value" lines and prints what Qor::format makes of each.
// Doubles come as hexadecimal float text so that no digits are lost on the way in.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include "core/format.h"

int main()
{
	std::ios::sync_with_stdio(false);
	std::string line;
	std::string out;
	while(std::getline(std::cin, line))
	{
		std::string::size_type tab1 = line.find('\t');
		std::string::size_type tab2 = line.find('\t', tab1+1);
		std::string fmt = line.substr(0, tab1);
		char kind = line[tab1+1];
		std::string value = line.substr(tab2+1);
		if(kind=='d')
			out += Qor::format(fmt, std::strtod(value.c_str(), nullptr));
		else
			out += Qor::format(fmt, std::stol(value));
		out += '\n';
	}
	std::cout<<out;
	return 0;
}
