#pragma once
#include <string>
#include <vector>

namespace vcl {

// Owned objects: an owner frees what it owns, in reverse order of creation.
class TComponent {
public:
    explicit TComponent(TComponent* owner);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const std::vector<TComponent*>& Components() const { return components_; }
    std::string Name;

protected:
    // Frees what this component owns; a derived class calls it while its own members live.
    void DestroyComponents();

private:
    TComponent* owner_;
    std::vector<TComponent*> components_;
};

} // namespace vcl
