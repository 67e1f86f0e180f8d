// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One value the user can pick for a widget's parameter, as the editor lists it.
struct WidgetEntity {
    // What the host stores in the widget's configuration.
    std::string id;
    // The display title.
    std::string title;

    bool operator==(const WidgetEntity&) const = default;
};

// Lists and resolves a parameter's entities. Calls may come from any thread at any time and
// never fail.
class EntityQuery {
public:
    virtual ~EntityQuery() = default;

    // The entities for stored identifiers, in their order; an unknown identifier gives none.
    virtual std::vector<WidgetEntity>
    entities(const std::vector<std::string>& identifiers) const = 0;
    // What the editor offers.
    virtual std::vector<WidgetEntity> suggestedEntities() const = 0;
    // What the editor marks while nothing is chosen.
    virtual WidgetEntity defaultResult() const = 0;
};

// The widget's one optional parameter: its title in the editor and where its values come from.
struct EntityParameter {
    std::string title;
    std::shared_ptr<const EntityQuery> query;
};

// What the widget's editor shows: its title and the parameter, if the widget has one.
struct ConfigurationIntent {
    std::string title;
    std::optional<EntityParameter> parameter;
};

// The host's query over a widget's own query and entity type: entities(identifiers),
// suggestedEntities() and defaultResult() give the widget's entities, and toEntity turns each
// into its identifier and title.
template <typename Query, typename ToEntity>
std::shared_ptr<const EntityQuery> makeEntityQuery(std::shared_ptr<const Query> typed,
                                                   ToEntity toEntity)
{
    class Adapter final : public EntityQuery {
    public:
        Adapter(std::shared_ptr<const Query> query, ToEntity toEntity)
            : m_query(std::move(query))
            , m_toEntity(std::move(toEntity))
        {
        }

        std::vector<WidgetEntity>
        entities(const std::vector<std::string>& identifiers) const override
        {
            std::vector<WidgetEntity> converted;
            for (const auto& entity : m_query->entities(identifiers)) {
                converted.push_back(std::invoke(m_toEntity, entity));
            }
            return converted;
        }

        std::vector<WidgetEntity> suggestedEntities() const override
        {
            std::vector<WidgetEntity> converted;
            for (const auto& entity : m_query->suggestedEntities()) {
                converted.push_back(std::invoke(m_toEntity, entity));
            }
            return converted;
        }

        WidgetEntity defaultResult() const override
        {
            return std::invoke(m_toEntity, m_query->defaultResult());
        }

    private:
        std::shared_ptr<const Query> m_query;
        ToEntity m_toEntity;
    };

    return std::make_shared<const Adapter>(std::move(typed), std::move(toEntity));
}
