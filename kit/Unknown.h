// The kit's COM object root: a non-delegating IUnknown that supports aggregation,
// and the module-wide count of live objects that DllCanUnloadNow consults.
#pragma once
#include <windows.h>
#include <unknwn.h>

// Same slot layout as IUnknown, so a pointer to it can stand in for the owner
// when an object is not aggregated.
struct INonDelegatingUnknown {
  virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) = 0;
  virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};

// Base of every counted kit object (filters, pins, enumerators, class factories, pages).
// The count starts at 0; the creator takes the first reference. When the non-delegating
// count reaches 0 the object deletes itself (virtual destructor).
class CUnknown : public INonDelegatingUnknown {
public:
  // outer: the controlling unknown when aggregated, or null (the object is its own owner).
  explicit CUnknown(IUnknown* outer);
  virtual ~CUnknown();
  CUnknown(const CUnknown&) = delete;
  CUnknown& operator=(const CUnknown&) = delete;

  // Answers IID_IUnknown with the non-delegating face; derived classes answer their own
  // interfaces first and fall back to this.
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
  ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

  // The outer object when aggregated, else this object's non-delegating face.
  IUnknown* GetOwner() const { return m_owner; }
  LONG RefCount() const { return m_refCount; }

protected:
  volatile LONG m_refCount = 0;

private:
  IUnknown* m_owner;
};

// Hands out one interface pointer with a reference taken through that face.
HRESULT KitGetInterface(IUnknown* face, void** ppv);

// Live counted objects and server locks (IClassFactory::LockServer).
LONG KitLiveObjectCount();
LONG KitServerLockCount();
void KitLockServer(BOOL lock);

// Every interface face of a kit object forwards IUnknown to the owner.
#define KIT_DECLARE_IUNKNOWN                                                   \
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override { \
    return GetOwner()->QueryInterface(riid, ppv);                              \
  }                                                                            \
  ULONG STDMETHODCALLTYPE AddRef() override { return GetOwner()->AddRef(); }   \
  ULONG STDMETHODCALLTYPE Release() override { return GetOwner()->Release(); }
