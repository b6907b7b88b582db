#ifndef QOR_CORE_DETAIL_X87_H
#define QOR_CORE_DETAIL_X87_H

namespace Qor {
namespace Detail {

/** Marks the x87 registers empty before our long double arithmetic.  The ABI
has them empty at every call, but a software GL driver's generated code has been
seen to return with MMX state left in them; every long double load after it then
yields a wrong value (0.5 read back as a tiny negative number).  A caller that
keeps the ABI holds nothing there, so nothing is lost.

The value goes through the instruction, so that no load of it into those
registers can be moved above it. */
template<typename T>
inline T empty_x87_registers(T value)
{
#if defined(__x86_64__)
	asm volatile("emms" : "+m"(value) : : "memory");
#endif
	return value;
}

/** The same for arithmetic whose first long double step comes after this call. */
inline void empty_x87_registers()
{
#if defined(__x86_64__)
	asm volatile("emms" : : : "memory");
#endif
}

} // namespace Detail
} // namespace Qor

#endif
