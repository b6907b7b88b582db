#ifndef QOR_GL_SL_ANALYSIS_DETAIL_NODE_INDEX_H
#define QOR_GL_SL_ANALYSIS_DETAIL_NODE_INDEX_H

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>
#include "gl/sl/pointer_set.h"

namespace Qor {
namespace GL {
namespace SL {

struct Node;

namespace Detail {

/** Nodes to what was found at them: open addressing, a power of two in
size, entries moved back on erasing. */
template<typename T>
class NodeIndex
{
private:
	std::vector<std::pair<const Node*, T*>> slots;
	std::size_t n_entries = 0;
	unsigned bits = 0;

public:
	T* find(const Node*) const;
	void insert(const Node*, T*);
	std::size_t size() const { return n_entries; }
	/** Erases the node's entry if it names that. */
	void erase(const Node*, const T*);
	void clear();

private:
	std::size_t slot(const Node*) const;
};

template<typename T>
std::size_t NodeIndex<T>::slot(const Node* node) const
{
	std::size_t mask = slots.size()-1;
	std::size_t i = pointer_hash(node)>>(64-bits);
	while(slots[i].first && slots[i].first!=node)
		i = (i+1)&mask;
	return i;
}

template<typename T>
T* NodeIndex<T>::find(const Node* node) const
{
	return (slots.empty() ? nullptr : slots[slot(node)].second);
}

template<typename T>
void NodeIndex<T>::insert(const Node* node, T* value)
{
	if((n_entries+1)*2>slots.size())
	{
		std::vector<std::pair<const Node*, T*>> old(std::max<std::size_t>(slots.size()*2, 64));
		std::swap(old, slots);
		for(bits=0; (std::size_t(1)<<bits)<slots.size(); ++bits) ;
		for(const auto& e: old)
			if(e.first)
				slots[slot(e.first)] = e;
	}
	std::pair<const Node*, T*>& entry = slots[slot(node)];
	if(!entry.first)
		++n_entries;
	entry = { node, value };
}

template<typename T>
void NodeIndex<T>::erase(const Node* node, const T* value)
{
	if(slots.empty())
		return;
	std::size_t i = slot(node);
	if(slots[i].second!=value || !value)
		return;
	// Entries further on that passed this slot on their way move back.
	std::size_t mask = slots.size()-1;
	for(std::size_t j=(i+1)&mask; slots[j].first; j=(j+1)&mask)
	{
		std::size_t home = pointer_hash(slots[j].first)>>(64-bits);
		bool passed = (i<j ? (home<=i || home>j) : (home<=i && home>j));
		if(passed)
		{
			slots[i] = slots[j];
			i = j;
		}
	}
	slots[i] = { nullptr, nullptr };
	--n_entries;
}

template<typename T>
void NodeIndex<T>::clear()
{
	if(n_entries)
		std::fill(slots.begin(), slots.end(), std::pair<const Node*, T*>(nullptr, nullptr));
	n_entries = 0;
}

} // namespace Detail
} // namespace SL
} // namespace GL
} // namespace Qor

#endif
