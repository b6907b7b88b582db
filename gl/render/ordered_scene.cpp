/*
 * Keeps a list of pointers whose order is the drawing order. Each way of adding first refuses the
 * scene itself and then inserts without looking for an earlier entry; prepend, insert and
 * insert_before differ only in the position they hand to insert_at.
 */
#include "gl/render/ordered_scene.h"
#include <algorithm>
#include "gl/render/detail/renderable_set.h"

using namespace std;

namespace Qor {
namespace GL {

void OrderedScene::add(Renderable& r)
{
	Internal::check_not_self(*this, r, "OrderedScene::add");
	renderables.push_back(&r);
}

void OrderedScene::remove(Renderable& r)
{
	renderables.erase(std::remove(renderables.begin(), renderables.end(), &r), renderables.end());
}

void OrderedScene::prepend(Renderable& r)
{
	Internal::check_not_self(*this, r, "OrderedScene::prepend");
	insert_at(renderables.begin(), r);
}

void OrderedScene::insert(unsigned index, Renderable& r)
{
	Internal::check_not_self(*this, r, "OrderedScene::insert");
	// With three entries, index 1 goes before the second, and index 7 is cut to 3, the end.
	insert_at(renderables.begin()+min<size_t>(index, renderables.size()), r);
}

void OrderedScene::insert_before(Renderable& pos, Renderable& r)
{
	Internal::check_not_self(*this, r, "OrderedScene::insert_before");
	insert_at(find(renderables.begin(), renderables.end(), &pos), r);
}

void OrderedScene::insert_at(vector<Renderable*>::iterator i, Renderable& r)
{
	renderables.insert(i, &r);
}

} // namespace GL
} // namespace Qor
