#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

// Why an operation failed, where its reason text is all a caller needs.
struct TFailure {
    std::string reason;
};

// An error on its way into a TResult, so that a value and an error of one type stay apart.
template <class E>
struct TUnexpected {
    E error;
};

template <class E>
TUnexpected<std::decay_t<E>> Unexpected(E&& error)
{
    return {std::forward<E>(error)};
}

inline TUnexpected<TFailure> Failed(std::string reason)
{
    return {TFailure{std::move(reason)}};
}

// A value, or the error that kept it from being made: a failure that is expected travels
// as this, never as an exception.
template <class T, class E = TFailure>
class [[nodiscard]] TResult {
public:
    // Two forms, so that a returned local moves in rather than being copied.
    TResult(const T& value) : held_(std::in_place_index<0>, value) {}
    TResult(T&& value) : held_(std::in_place_index<0>, std::move(value)) {}
    template <class G>
    TResult(TUnexpected<G> failure) : held_(std::in_place_index<1>, std::move(failure.error))
    {}

    explicit operator bool() const { return HasValue(); }
    bool HasValue() const { return held_.index() == 0; }

    // Asking a failed result for its value is a fault of the caller's.
    const T& Value() const& { return std::get<0>(Checked(held_)); }
    T& Value() & { return std::get<0>(Checked(held_)); }
    T&& Value() && { return std::get<0>(std::move(Checked(held_))); }
    const E& Error() const
    {
        if (HasValue())
            throw std::logic_error("TResult: the error of a result that holds a value");
        return std::get<1>(held_);
    }

    template <class U>
    T ValueOr(U&& fallback) const&
    {
        return HasValue() ? std::get<0>(held_) : static_cast<T>(std::forward<U>(fallback));
    }
    template <class U>
    T ValueOr(U&& fallback) &&
    {
        return HasValue() ? std::get<0>(std::move(held_))
                          : static_cast<T>(std::forward<U>(fallback));
    }

private:
    template <class V>
    static V& Checked(V& held)
    {
        if (held.index() != 0)
            throw std::logic_error("TResult: the value of a failed result");
        return held;
    }

    std::variant<T, E> held_;
};

// Success, or the error that kept it from coming about.
template <class E>
class [[nodiscard]] TResult<void, E> {
public:
    TResult() = default;
    template <class G>
    TResult(TUnexpected<G> failure) : error_(std::move(failure.error))
    {}

    explicit operator bool() const { return HasValue(); }
    bool HasValue() const { return !error_.has_value(); }
    const E& Error() const
    {
        if (HasValue())
            throw std::logic_error("TResult: the error of a successful result");
        return *error_;
    }

private:
    std::optional<E> error_;
};
