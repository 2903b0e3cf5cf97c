// Our stand-in for the framework's automation dispatch library automate: type libraries and
// the dispatchers made over them.
//
//   zauto_type, zauto_member, zauto_set_types   a module's type library, handed over in code
//   zauto_method, zauto_get, zauto_put          member table entries over an interface's slots
//   ZAutoRegisterTypeLib, ZAutoReleaseTypeLib   registration at load and its release at unload
//   ZAutoMakeDispatcher     a dispatcher aggregated into an object
//
// A type library here is its dispatch types: each a name and a table of members (name,
// DISPID, kind, and the call that the dispatcher makes on the object's own interface). A
// dispatcher describes its type (GetTypeInfo: the names of the type and its members), maps
// member names to DISPIDs and calls the members as a script would (Invoke), with VARIANT
// arguments and results.
//
// Invoke: a member is found by DISPID and kind (a property put for DISPATCH_PROPERTYPUT, else
// a method or property get); DISP_E_MEMBERNOTFOUND when there is none. Arguments come last one
// first; the only named argument accepted is DISPID_PROPERTYPUT of a put (DISP_E_NONAMEDARGS).
// Each argument is converted to the parameter's type: LONG, SHORT, float, double and BSTR
// through VariantChangeType; IDispatch and IUnknown pointers from VT_DISPATCH, VT_UNKNOWN or
// VT_EMPTY (null); a SAFEARRAY from an array VARIANT (the array itself) or VT_EMPTY (null); a
// VARIANT as it is. A parameter that points at one of those value types (non-const) takes the
// script's variable: VT_BYREF with the type's VARTYPE (VT_R8, VT_R4, VT_I4, VT_I2 or VT_BOOL
// for SHORT, VT_BSTR, VT_DISPATCH, VT_UNKNOWN), or VT_BYREF | VT_VARIANT, whose value is
// converted; the member starts from the variable's value and what it leaves there is written
// back whatever it answers (ref_arg below). A conversion that fails answers
// DISP_E_TYPEMISMATCH with *bad_argument the argument's position in rgvarg. Missing trailing
// VARIANT parameters are passed as VT_ERROR with DISP_E_PARAMNOTFOUND (an absent optional
// argument); any other count that does not fit is DISP_E_BADPARAMCOUNT. A last parameter that
// points at a value type is the result unless the script passes a by-reference variable for
// it: it starts zero, and on success it moves into *result (or is released when result is
// null). Invoke answers the member's own HRESULT.
//
// Components (helper.h): a dispatcher also answers the members of the components listed for
// its dispatch type, whose types are registered like its own (by the identifier of the
// component's own interface; the module serving the component is loaded for it when needed).
// Names are looked up in the own type first, then in each component's in order; component k's
// member ids carry k in the bits below bit 15 (with n types in all, the code takes the b bits
// 14 down to 15 - b, b the binary digits of n - 1 and at least 1), own members keep theirs.
// Such a member is called on the component's own interface, from the component attached to the
// object the dispatcher answers for (ZHelperComponentInterface); QueryInterface for that
// interface answers it the same way.
#pragma once

#include "platform/framework/interfaces.h"

#include <cstddef>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

constexpr DISPID DISPID_PROPERTYPUT = -3;
constexpr DISPID DISPID_NEWENUM = -4;

// Calls a member on own (the object's own interface) with the script's arguments.
using zauto_call = HRESULT (*)(void *own, DISPPARAMS *params, VARIANT *result, UINT *bad_argument);

struct zauto_member {
    const OLECHAR *name;
    DISPID id;
    WORD kind; // DISPATCH_METHOD, DISPATCH_PROPERTYGET or DISPATCH_PROPERTYPUT
    zauto_call call;
};

struct zauto_type {
    IID dispatch_iid;
    const OLECHAR *name;
    const zauto_member *members = nullptr;
    std::size_t member_count = 0;
};

// The type library libid (a Windows module carries it as a resource): the tables are not
// copied and must live as long as the library is used. A later call replaces them.
void zauto_set_types(REFGUID libid, const zauto_type *types, std::size_t count);
// Registers the library for module; TYPE_E_LIBNOTREGISTERED when no table was handed over for
// libid or the version is not 1.0. The last two arguments are not used.
HRESULT ZAutoRegisterTypeLib(REFGUID libid, WORD major, WORD minor, HINSTANCE module, int, int);
// Forgets the libraries registered for module.
HRESULT ZAutoReleaseTypeLib(HINSTANCE module);
// A new dispatcher for the type dispatch_iid of a registered library, aggregated into
// controlling, in *dispatcher: its inner IUnknown, which answers IUnknown, and IDispatch for
// IID_IDispatch and for dispatch_iid; references on its IDispatch count on controlling. own is
// the address of the object's own interface (an interface derived from IUnknown), on which the
// members are called; it may be null for a type without members. A request for any other
// interface is answered by a component whose own interface it is, else handed to
// ZHelperQueryStyleInterface for own (helper.h), else E_NOINTERFACE.
// The flag (callers pass 0) is not used. TYPE_E_ELEMENTNOTFOUND for a type of no registered
// library, E_POINTER for a null controlling object or dispatcher field.
HRESULT ZAutoMakeDispatcher(IUnknown *controlling, REFIID dispatch_iid, void *own, int flag, IUnknown **dispatcher);

// ---- Member table entries ----

namespace zauto_detail {

// An argument on its way into a parameter of type T: load takes the script's VARIANT (null when
// the script left it out), value hands it to the call.
template <class T>
struct in_arg;

template <class T, VARTYPE VT, T VARIANT::*Field>
struct scalar_in {
    VARIANT converted{};
    HRESULT load(const VARIANT *arg) {
        if (!arg)
            return DISP_E_PARAMNOTOPTIONAL;
        HRESULT hr = VariantChangeType(&converted, arg, 0, VT);
        return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
    }
    T value() const { return converted.*Field; }
    ~scalar_in() { VariantClear(&converted); }
};

template <>
struct in_arg<LONG> : scalar_in<LONG, VT_I4, &VARIANT::lVal> {};
template <>
struct in_arg<SHORT> : scalar_in<SHORT, VT_I2, &VARIANT::iVal> {};
template <>
struct in_arg<float> : scalar_in<float, VT_R4, &VARIANT::fltVal> {};
template <>
struct in_arg<double> : scalar_in<double, VT_R8, &VARIANT::dblVal> {};
template <>
struct in_arg<BSTR> : scalar_in<BSTR, VT_BSTR, &VARIANT::bstrVal> {};

template <>
struct in_arg<VARIANT> {
    VARIANT held{};
    HRESULT load(const VARIANT *arg) {
        if (arg) {
            held = *arg; // the script's: not ours to clear
        } else {
            held.vt = VT_ERROR;
            held.scode = DISP_E_PARAMNOTFOUND;
        }
        return S_OK;
    }
    VARIANT value() const { return held; }
};

// An interface pointer, borrowed from the script's VARIANT: an IDispatch from VT_DISPATCH, an
// IUnknown from VT_UNKNOWN or VT_DISPATCH; null from VT_EMPTY.
template <class I>
struct interface_in {
    I *held = nullptr;
    HRESULT load(const VARIANT *arg) {
        if (!arg)
            return DISP_E_PARAMNOTOPTIONAL;
        if (arg->vt == VT_DISPATCH)
            held = arg->pdispVal;
        else if (arg->vt == VT_UNKNOWN && std::is_same_v<I, IUnknown>)
            held = static_cast<I *>(arg->punkVal);
        else if (arg->vt != VT_EMPTY)
            return DISP_E_TYPEMISMATCH;
        return S_OK;
    }
    I *value() const { return held; }
};

template <>
struct in_arg<IDispatch *> : interface_in<IDispatch> {};
template <>
struct in_arg<IUnknown *> : interface_in<IUnknown> {};

template <>
struct in_arg<SAFEARRAY *> {
    SAFEARRAY *held = nullptr;
    HRESULT load(const VARIANT *arg) {
        if (!arg)
            return DISP_E_PARAMNOTOPTIONAL;
        if (arg->vt & VT_ARRAY)
            held = arg->parray;
        else if (arg->vt != VT_EMPTY)
            return DISP_E_TYPEMISMATCH;
        return S_OK;
    }
    SAFEARRAY *value() const { return held; }
};

// A result of type T: value receives it, put moves it into the script's VARIANT, and the
// destructor releases what was not moved.
template <class T>
struct out_arg;

template <class T, VARTYPE VT, T VARIANT::*Field>
struct scalar_out {
    T value{};
    void put(VARIANT *result) {
        result->vt = VT;
        result->*Field = value;
    }
};

template <>
struct out_arg<LONG> : scalar_out<LONG, VT_I4, &VARIANT::lVal> {};
template <>
struct out_arg<SHORT> : scalar_out<SHORT, VT_I2, &VARIANT::iVal> {};
template <>
struct out_arg<float> : scalar_out<float, VT_R4, &VARIANT::fltVal> {};
template <>
struct out_arg<double> : scalar_out<double, VT_R8, &VARIANT::dblVal> {};

template <>
struct out_arg<BSTR> {
    BSTR value = nullptr;
    void put(VARIANT *result) {
        result->vt = VT_BSTR;
        result->bstrVal = std::exchange(value, nullptr);
    }
    ~out_arg() { SysFreeString(value); }
};

template <class I, VARTYPE VT>
struct interface_out {
    I *value = nullptr;
    void put(VARIANT *result) {
        result->vt = VT;
        result->punkVal = std::exchange(value, nullptr);
    }
    ~interface_out() {
        if (value)
            value->Release();
    }
};

template <>
struct out_arg<IDispatch *> : interface_out<IDispatch, VT_DISPATCH> {};
template <>
struct out_arg<IUnknown *> : interface_out<IUnknown, VT_UNKNOWN> {};

template <>
struct out_arg<VARIANT> {
    VARIANT value{};
    void put(VARIANT *result) {
        *result = value;
        value.vt = VT_EMPTY;
    }
    ~out_arg() { VariantClear(&value); }
};

template <class T, class = void>
constexpr bool has_out_arg = false;
template <class T>
constexpr bool has_out_arg<T, std::void_t<decltype(out_arg<T>{})>> = true;

// Whether a parameter type points at a value type (non-const): the result when it is the last
// parameter and the script passes no variable for it, else a by-reference argument.
template <class P>
constexpr bool is_out_param = false;
template <class T>
constexpr bool is_out_param<T *> = !std::is_const_v<T> && has_out_arg<T>;

// The VARTYPE of a by-reference parameter's variable (also: a second one of the same size),
// and the VARIANT field that holds a value of the type.
template <class T>
struct ref_type;
template <class T, VARTYPE VT, T VARIANT::*Field, VARTYPE Also = VT>
struct ref_type_of {
    static constexpr VARTYPE vt = VT, also = Also;
    static constexpr T VARIANT::*field = Field;
};
template <>
struct ref_type<double> : ref_type_of<double, VT_R8, &VARIANT::dblVal> {};
template <>
struct ref_type<float> : ref_type_of<float, VT_R4, &VARIANT::fltVal> {};
template <>
struct ref_type<LONG> : ref_type_of<LONG, VT_I4, &VARIANT::lVal> {};
template <>
struct ref_type<SHORT> : ref_type_of<SHORT, VT_I2, &VARIANT::iVal, VT_BOOL> {};
template <>
struct ref_type<BSTR> : ref_type_of<BSTR, VT_BSTR, &VARIANT::bstrVal> {};
template <>
struct ref_type<IDispatch *> : ref_type_of<IDispatch *, VT_DISPATCH, &VARIANT::pdispVal> {};
template <>
struct ref_type<IUnknown *> : ref_type_of<IUnknown *, VT_UNKNOWN, &VARIANT::punkVal> {};

// Frees a value that a variable held or a conversion made.
template <class T>
void drop_value(T value) {
    if constexpr (std::is_same_v<T, BSTR>)
        SysFreeString(value);
    else if constexpr (std::is_pointer_v<T>) {
        if (value)
            value->Release();
    }
}

template <class T>
bool same_value(const T &a, const T &b) {
    return std::memcmp(&a, &b, sizeof a) == 0; // NaNs and negative zeros stay what they are
}

// A by-reference argument for a parameter T *: the script's variable of T's type, or a
// VARIANT variable whose value is converted to it. The member starts from the variable's
// value; store writes back what the member left there, whatever the call answered. A value
// the member replaced is freed (the members write their outs without freeing what was
// there); an unchanged one stays, type and all.
template <class T>
struct ref_arg {
    using R = ref_type<T>;
    T *variable = nullptr;
    VARIANT *holder = nullptr;
    T start{};
    T held{};
    bool converted = false; // start is a conversion of the holder's value, and ours
    bool stored = false;

    HRESULT load(const VARIANT *arg) {
        if (!arg)
            return DISP_E_PARAMNOTOPTIONAL;
        VARTYPE base = static_cast<VARTYPE>(arg->vt & ~VT_BYREF);
        if (!(arg->vt & VT_BYREF) || !arg->byref)
            return DISP_E_TYPEMISMATCH;
        if (base == R::vt || base == R::also) {
            variable = static_cast<T *>(arg->byref);
            start = *variable;
        } else if (base == VT_VARIANT) {
            holder = arg->pvarVal;
            if (holder->vt == R::vt) {
                start = holder->*R::field;
            } else if (holder->vt == VT_EMPTY) {
                start = T{}; // a fresh variable: no value yet
            } else {
                VARIANT copy;
                VariantInit(&copy);
                if (FAILED(VariantChangeType(&copy, holder, 0, R::vt)))
                    return DISP_E_TYPEMISMATCH;
                start = copy.*R::field;
                converted = true;
            }
        } else {
            return DISP_E_TYPEMISMATCH;
        }
        held = start;
        return S_OK;
    }
    T *value() { return &held; }
    void store() {
        stored = true;
        bool changed = !same_value(held, start);
        if (converted)
            drop_value(start);
        if (!changed)
            return;
        if (variable) {
            drop_value(*variable);
            *variable = held;
        } else {
            VariantClear(holder);
            holder->vt = R::vt;
            holder->*R::field = held;
        }
    }
    ~ref_arg() {
        if (converted && !stored)
            drop_value(start);
    }
};

// A VARIANT parameter by reference: the script's VARIANT variable itself.
template <>
struct ref_arg<VARIANT> {
    VARIANT *held = nullptr;
    HRESULT load(const VARIANT *arg) {
        if (!arg)
            return DISP_E_PARAMNOTOPTIONAL;
        if (arg->vt != (VT_BYREF | VT_VARIANT) || !arg->pvarVal)
            return DISP_E_TYPEMISMATCH;
        held = arg->pvarVal;
        return S_OK;
    }
    VARIANT *value() const { return held; }
};

// The argument of a parameter of type P: by reference for a pointer to a value type, else by
// value.
template <class P>
struct param_arg_of {
    using type = in_arg<std::remove_cv_t<P>>;
};
template <class T>
requires is_out_param<T *>
struct param_arg_of<T *> {
    using type = ref_arg<T>;
};
template <class P>
using param_arg = typename param_arg_of<P>::type;

template <class A>
void store_arg(A &arg) {
    if constexpr (requires { arg.store(); })
        arg.store();
}

template <class F>
struct method;
template <class C, class... A>
struct method<HRESULT (C::*)(A...)> {
    using args = std::tuple<A...>;
    static constexpr std::size_t count = sizeof...(A);
};

template <class Args, std::size_t N>
constexpr bool last_is_out() {
    if constexpr (N == 0)
        return false;
    else
        return is_out_param<std::tuple_element_t<N - 1, Args>>;
}

// The count of parameters a script may leave out at the end (VARIANTs, the optional ones).
template <class Args, std::size_t N>
constexpr std::size_t optional_tail() {
    if constexpr (N == 0)
        return 0;
    else if constexpr (std::is_same_v<std::tuple_element_t<N - 1, Args>, VARIANT>)
        return 1 + optional_tail<Args, N - 1>();
    else
        return 0;
}

// Calls M with the script's arguments for its first parameters K; Out: the parameter after
// them is the result.
template <class I, auto M, bool Out, std::size_t... K>
HRESULT call(void *own, DISPPARAMS *params, VARIANT *result, UINT *bad_argument, std::index_sequence<K...>) {
    using args = typename method<decltype(M)>::args;
    constexpr UINT ins = sizeof...(K);
    constexpr UINT optional = static_cast<UINT>(optional_tail<args, ins>());
    UINT given = params ? params->cArgs : 0;
    if (given > ins || given + optional < ins)
        return DISP_E_BADPARAMCOUNT;
    std::tuple<param_arg<std::tuple_element_t<K, args>>...> in;
    HRESULT hr = S_OK;
    auto load = [&](auto &arg, UINT k) {
        const VARIANT *given_arg = k < given ? &params->rgvarg[given - 1 - k] : nullptr;
        hr = arg.load(given_arg);
        if (FAILED(hr) && bad_argument && given_arg)
            *bad_argument = given - 1 - k;
        return SUCCEEDED(hr);
    };
    (void)load; // a member without parameters loads nothing
    if (!(load(std::get<K>(in), K) && ...))
        return hr;
    I *object = static_cast<I *>(own);
    if constexpr (Out) {
        out_arg<std::remove_pointer_t<std::tuple_element_t<ins, args>>> out;
        hr = (object->*M)(std::get<K>(in).value()..., &out.value);
        (store_arg(std::get<K>(in)), ...);
        if (SUCCEEDED(hr) && result)
            out.put(result);
    } else {
        hr = (object->*M)(std::get<K>(in).value()...);
        (store_arg(std::get<K>(in)), ...);
    }
    return hr;
}

template <class I, auto M>
HRESULT invoke(void *own, DISPPARAMS *params, VARIANT *result, UINT *bad_argument) {
    using m = method<decltype(M)>;
    if (result)
        VariantInit(result);
    if constexpr (last_is_out<typename m::args, m::count>()) {
        // The last parameter is the result unless the script passes a variable for it.
        if (params && params->cArgs == m::count && (params->rgvarg[0].vt & VT_BYREF))
            return call<I, M, false>(own, params, result, bad_argument, std::make_index_sequence<m::count>{});
        return call<I, M, true>(own, params, result, bad_argument, std::make_index_sequence<m::count - 1>{});
    } else {
        return call<I, M, false>(own, params, result, bad_argument, std::make_index_sequence<m::count>{});
    }
}

} // namespace zauto_detail

// Table entries for member function M of interface I (the object's own interface): a method,
// a property get (its result is the last parameter) and a property put (one parameter).
template <class I, auto M>
constexpr zauto_member zauto_method(const OLECHAR *name, DISPID id) {
    return {name, id, DISPATCH_METHOD, &zauto_detail::invoke<I, M>};
}
template <class I, auto M>
constexpr zauto_member zauto_get(const OLECHAR *name, DISPID id) {
    return {name, id, DISPATCH_PROPERTYGET, &zauto_detail::invoke<I, M>};
}
template <class I, auto M>
constexpr zauto_member zauto_put(const OLECHAR *name, DISPID id) {
    return {name, id, DISPATCH_PROPERTYPUT, &zauto_detail::invoke<I, M>};
}
